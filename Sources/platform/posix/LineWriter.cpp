#include "LineWriter.hpp"

#include "ProcessEnd.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace platform {

LineWriter::LineWriter(int fd) : fd_(fd) {}

LineWriter::~LineWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LineWriter::write(std::string_view line, LineKind kind) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes += '\n';
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(bytes), kind});
        if (kind == LineKind::focus) {
            dropOldestFocusLinesBeyondBound();
        }
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { writeAll(); });
        }
    }
    changed_.notify_all();
}

bool LineWriter::finish(std::optional<std::chrono::milliseconds> bound) {
    std::unique_lock lock(mutex_);
    const auto done = [&] { return pending_.empty() && !writing_; };
    if (!bound) {
        changed_.wait(lock, done);
        return true;
    }
    return changed_.wait_for(lock, *bound, done);
}

// A reader that keeps up never sees a line dropped; one that stalls costs a bounded backlog,
// and what it reads when it resumes ends in the newest state.
void LineWriter::dropOldestFocusLinesBeyondBound() {
    std::size_t lines = 0;
    std::size_t bytes = 0;
    for (const Pending& p : pending_) {
        if (p.kind == LineKind::focus) {
            ++lines;
            bytes += p.bytes.size();
        }
    }
    for (auto it = pending_.begin(); it != pending_.end() && lines > 1;) {
        if (lines <= maxPendingFocusLines && bytes <= maxPendingFocusBytes) {
            break;
        }
        if (it->kind != LineKind::focus) {
            ++it;
            continue;
        }
        --lines;
        bytes -= it->bytes.size();
        it = pending_.erase(it);
    }
}

void LineWriter::writeAll() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !pending_.empty() || stopping_; });
        if (pending_.empty()) {
            return; // stopping, and everything is written
        }
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        writing_ = true;
        lock.unlock();
        writeOut(next.bytes);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

void LineWriter::writeOut(const std::string& bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count = ::write(fd_, bytes.data() + offset, bytes.size() - offset);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The parent left the pipe non-blocking: wait for room instead of spinning.
            pollfd output{fd_, POLLOUT, 0};
            (void)::poll(&output, 1, -1);
            continue;
        }
        // The reader is gone (with SIGPIPE blocked or ignored), or the descriptor is unusable:
        // there is nobody left to report to.
        endProcess(0);
    }
}

} // namespace platform
