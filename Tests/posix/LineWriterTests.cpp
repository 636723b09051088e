// Standard output behind a reader that stalls: the writer never blocks its caller, bounds
// every kind of line that waits, keeps the first status line, ends on the newest state of each
// kind, and never keeps the process from ending.
#include "common/LineWriter.hpp"
#include "posix/PosixStreams.hpp"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// What a host that stalled reads when it resumes: after the first status line, the newest
// state of each kind it missed, never an older state of a kind after a newer one.
TEST_F(StalledPipe, OfTheStatusIdleAndLockLinesOnlyTheNewestWaitingOneOfEachKindStays) {
    LineWriter writer(toDescriptor(ends_[1]));
    writer.write("status first", LineKind::status);
    for (int i = 0; i < 100'000; ++i) {
        writer.write("lock " + std::to_string(i), LineKind::lock);
        writer.write("idle " + std::to_string(i), LineKind::idle);
        if (i % 10'000 == 0) {
            writer.write("status " + std::to_string(i), LineKind::status);
            writer.write("focus " + std::to_string(i), LineKind::focus);
        }
    }
    writer.write("focus last", LineKind::focus);
    const auto lines = readEverything(writer);
    ASSERT_GE(lines.size(), 5u);
    // The first is the first status line, whatever the writer found waiting at the start.
    EXPECT_EQ(lines.front(), "status first");
    EXPECT_EQ(lines.back(), "focus last");
    std::map<std::string, int> newest; // kind -> number of its newest line seen so far
    std::map<std::string, int> count;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto space = lines[i].find(' ');
        const std::string kind = lines[i].substr(0, space);
        ++count[kind];
        if (lines[i] == "focus last") {
            continue;
        }
        const int number = std::stoi(lines[i].substr(space + 1));
        EXPECT_GT(number, newest.contains(kind) ? newest[kind] : -1) << lines[i];
        newest[kind] = number;
    }
    // The writer's thread may have taken one of each before the stall showed; the rest waited.
    EXPECT_LE(count["lock"], 2) << lines.size();
    EXPECT_LE(count["idle"], 2) << lines.size();
    EXPECT_LE(count["status"], 2) << lines.size();
    EXPECT_EQ(newest["lock"], 99'999);
    EXPECT_EQ(newest["idle"], 99'999);
    EXPECT_EQ(newest["status"], 90'000);
    EXPECT_EQ(newest["focus"], 90'000);
}

// A reader that never reads: every write waits until the test lets it through.
struct NeverRead {
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
};

// The process ends whatever its reader does: the writer goes within its bound even when its
// thread is stuck in a write.
TEST(LineWriter, GoesWithinItsBoundWhenItsReaderNeverReads) {
    const auto reader = std::make_shared<NeverRead>();
    auto writer = std::make_unique<LineWriter>([reader](std::string_view) { reader->wait(); });
    writer->write("status", LineKind::status);
    writer->write("focus", LineKind::focus);
    std::promise<void> gone;
    std::thread ending([&] {
        writer.reset();
        gone.set_value();
    });
    // A liveness check, not a measure: without a bound the writer waits for the reader.
    const bool ended =
        gone.get_future().wait_for(LineWriter::lastLinesBound + 5s) == std::future_status::ready;
    reader->release(); // the thread left behind ends too
    ending.join();
    EXPECT_TRUE(ended);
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
