// The pieces every window source that reads a stream shares: the non-blocking drain of a
// descriptor and the line splitter.
#include "common/LineBuffer.hpp"
#include "posix/Descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> linesOf(platform::LineBuffer& buffer) {
    std::vector<std::string> lines;
    while (auto line = buffer.next()) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(LineBuffer, SplitsLinesAcrossPiecesAndDropsCarriageReturns) {
    platform::LineBuffer buffer;
    buffer.append("one\r\ntw");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"one"}));
    buffer.append("o\n\nthree");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"two", ""}));
    EXPECT_EQ(buffer.nextOrRest(), "three");
    EXPECT_EQ(buffer.nextOrRest(), std::nullopt);
}

TEST(LineBuffer, CutsAnOverlongLineAndDropsItsRestUpToTheNextLineFeed) {
    platform::LineBuffer buffer(4);
    buffer.append("abcdefg");
    buffer.append("hij\nok\nabcd\n");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"abcd", "ok", "abcd"}));
    buffer.append("123456");
    EXPECT_EQ(buffer.nextOrRest(), "1234");
    EXPECT_EQ(buffer.nextOrRest(), std::nullopt); // the rest of the cut line is not a line
}

class Pipe : public ::testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        read_.reset(ends[0]);
        write_.reset(ends[1]);
        ::fcntl(read_.get(), F_SETFL, O_NONBLOCK);
    }
    platform::Descriptor read_;
    platform::Descriptor write_;
};

TEST_F(Pipe, DrainReadsWhatIsThereAndTellsTheEnd) {
    std::string into;
    auto drained = read_.drainInto(into, 100);
    EXPECT_FALSE(drained.any);
    EXPECT_FALSE(drained.closed);

    ASSERT_EQ(::write(write_.get(), "hello", 5), 5);
    drained = read_.drainInto(into, 100);
    EXPECT_TRUE(drained.any);
    EXPECT_FALSE(drained.closed);
    EXPECT_EQ(into, "hello");

    write_.reset();
    drained = read_.drainInto(into, 100);
    EXPECT_TRUE(drained.closed);
}

TEST_F(Pipe, APeerThatSendsMoreThanTheLimitIsTakenAsClosed) {
    std::string into = "12345";
    ASSERT_EQ(::write(write_.get(), "67890", 5), 5);
    EXPECT_TRUE(read_.drainInto(into, 8).closed);
}

TEST(Descriptor, ClosesOnceWhenItsOwnerGoes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        platform::Descriptor reader(ends[0]);
        platform::Descriptor moved = std::move(reader);
        EXPECT_FALSE(reader);
        EXPECT_EQ(moved.get(), ends[0]);
    }
    EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1); // closed with its last owner
    ::close(ends[1]);
}

} // namespace
