// Standard output behind a reader that stalls: the writer never blocks its caller, keeps
// every status line, bounds the focus lines that wait, and ends on the newest state.
#include "common/LineWriter.hpp"
#include "posix/PosixStreams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using platform::LineKind;
using platform::LineWriter;

namespace {

// A writer onto the descriptor, as standard output has one.
LineWriter::Output toDescriptor(int fd) {
    return [fd](std::string_view bytes) { platform::writeAllToDescriptor(fd, bytes); };
}

class StalledPipe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(ends_), 0);
        // Fill the pipe so that the writer's first write cannot complete until we read.
        ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'x');
        while (::write(ends_[1], chunk.data(), chunk.size()) > 0) {
        }
        ::fcntl(ends_[1], F_SETFL, 0);
    }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    // Reads until the writer has nothing left, then returns the lines after the filler.
    std::vector<std::string> readEverything(LineWriter& writer) {
        std::string all;
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        char buffer[65536];
        while (true) {
            const ssize_t n = ::read(ends_[0], buffer, sizeof buffer);
            if (n > 0) {
                all.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (writer.finish(10ms)) {
                // One more read picks up what the last write left.
                while (true) {
                    const ssize_t rest = ::read(ends_[0], buffer, sizeof buffer);
                    if (rest <= 0) {
                        break;
                    }
                    all.append(buffer, static_cast<std::size_t>(rest));
                }
                break;
            }
        }
        all.erase(0, all.find_first_not_of('x'));
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(all.substr(start, end - start));
        }
        return lines;
    }

    int ends_[2] = {-1, -1};
};

TEST_F(StalledPipe, CallerNeverBlocksAndTheBacklogIsBounded) {
    LineWriter writer(toDescriptor(ends_[1]));
    writer.write("status one", LineKind::status);
    for (int i = 0; i < 1000; ++i) {
        writer.write("focus " + std::to_string(i), LineKind::focus);
    }
    writer.write("status two", LineKind::status);
    writer.write("focus last", LineKind::focus);
    EXPECT_FALSE(writer.finish(50ms)); // the reader has not read anything yet

    const auto lines = readEverything(writer);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "status one");
    EXPECT_EQ(lines.back(), "focus last");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "status two"), 1);
    EXPECT_LE(lines.size(), 2 + LineWriter::maxPendingFocusLines);
    // What survives keeps its order: the newest focus lines before the second status line.
    EXPECT_EQ(lines[lines.size() - 3], "focus 999");
}

TEST_F(StalledPipe, HugeFocusLinesAreBoundedByBytesButTheNewestIsKept) {
    LineWriter writer(toDescriptor(ends_[1]));
    const std::string big(600 * 1024, 'b');
    writer.write("status", LineKind::status);
    for (int i = 0; i < 5; ++i) {
        writer.write(big + std::to_string(i), LineKind::focus);
    }
    const auto lines = readEverything(writer);
    ASSERT_EQ(lines.size(), 2u); // 2 x 600 KiB would pass the bound: only the newest waits
    EXPECT_EQ(lines[1], big + "4");
}

TEST(LineWriter, AReaderThatKeepsUpGetsEveryLine) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string all;
    {
        LineWriter writer(toDescriptor(ends[1]));
        for (int i = 0; i < 200; ++i) {
            writer.write("focus " + std::to_string(i), LineKind::focus);
            char buffer[256];
            // Read each line before the next is handed over.
            std::size_t got = 0;
            const std::size_t want = ("focus " + std::to_string(i) + "\n").size();
            while (got < want) {
                const ssize_t n = ::read(ends[0], buffer, want - got);
                ASSERT_GT(n, 0);
                all.append(buffer, static_cast<std::size_t>(n));
                got += static_cast<std::size_t>(n);
            }
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 200);
    EXPECT_TRUE(all.ends_with("focus 199\n"));
}

} // namespace
