// Work posted to the main thread from any thread, for main loops that wait themselves: the
// waiting side polls wakeFd() beside its other descriptors.
#pragma once

#include "Descriptor.hpp"
#include "common/WorkQueue.hpp"

#include <functional>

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
    // Readable while work is waiting; for poll(). Call clearWakeFd() after it woke you.
    [[nodiscard]] int wakeFd() const { return wakeRead_.get(); }
    void clearWakeFd();

private:
    WorkQueue queue_;
    Descriptor wakeRead_;
    Descriptor wakeWrite_;
};

} // namespace platform
