// Work posted to the main thread from any thread, for main loops that wait themselves. The
// waiting side either blocks here or polls wakeFd() beside its other descriptors.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

class PostedWork {
public:
    PostedWork();
    ~PostedWork();
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    // Any thread.
    void post(std::function<void()> work);

    // Main thread: runs the oldest posted work, if any; true if one ran.
    bool runOne();
    // Main thread: waits until work is posted or the deadline passes (absent: no deadline).
    void wait(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Readable while work is waiting; for poll(). Call clearWakeFd() after it woke you.
    [[nodiscard]] int wakeFd() const { return wakeRead_; }
    void clearWakeFd();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

} // namespace platform
