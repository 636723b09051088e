#include "LineWriter.hpp"

#include <algorithm>
#include <utility>

namespace platform {

LineWriter::LineWriter(Output output) : output_(std::move(output)) {}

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
        output_(next.bytes);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace platform
