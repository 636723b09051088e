// Standard output written by a thread of its own, so that a reader that stalls never blocks
// the main thread: the desktop's events keep being read meanwhile. Each focus line is a full
// state, so when too many wait, the oldest waiting focus lines are dropped (the newest one is
// always kept); status lines are always kept.
#pragma once

#include "Platform.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class LineWriter {
public:
    static constexpr std::size_t maxPendingFocusLines = 32;
    static constexpr std::size_t maxPendingFocusBytes = std::size_t{1} << 20;

    // Writes all the bytes to the stream, waiting for room as long as it takes; when the
    // reader is gone it ends the process with status 0 (there is nobody left to report to).
    using Output = std::function<void(std::string_view bytes)>;

    explicit LineWriter(Output output);
    ~LineWriter(); // writes what is still waiting, then stops the thread
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Any thread. The line and one line feed.
    void write(std::string_view line, LineKind kind);
    // Any thread: waits until every line handed over so far has been written, or the bound
    // has passed (absent: no bound); true when nothing is left.
    bool finish(std::optional<std::chrono::milliseconds> bound);

private:
    struct Pending {
        std::string bytes;
        LineKind kind;
    };

    void dropOldestFocusLinesBeyondBound();
    void writeAll();
    Output output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_; // started with the first line
};

} // namespace platform
