// Work handed to the main thread from any thread, in order; how the waiting main thread is
// woken is its loop's own (a pipe on POSIX, an event on Windows).
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class WorkQueue {
public:
    // Any thread.
    void push(std::function<void()> work);
    // Main thread: runs the oldest work, if any; true if one ran.
    bool runOne();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

} // namespace platform
