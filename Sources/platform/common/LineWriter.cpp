#include "LineWriter.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace platform {

struct LineWriter::State {
    struct Pending {
        std::string bytes;
        LineKind kind;
        bool first = false; // the first status line: never replaced
    };

    explicit State(Output output) : output(std::move(output)) {}

    void add(std::string bytes, LineKind kind) {
        const bool firstStatus = kind == LineKind::status && !statusSeen;
        statusSeen = statusSeen || kind == LineKind::status;
        if (kind != LineKind::focus) {
            // A full state: the one waiting before it tells nothing the new one does not.
            std::erase_if(pending, [&](const Pending& p) { return p.kind == kind && !p.first; });
        }
        pending.push_back({std::move(bytes), kind, firstStatus});
        if (kind == LineKind::focus) {
            dropOldestFocusLinesBeyondBound();
        }
    }

    // A reader that keeps up never sees a line dropped; one that stalls costs a bounded
    // backlog, and what it reads when it resumes ends in the newest state.
    void dropOldestFocusLinesBeyondBound() {
        std::size_t lines = 0;
        std::size_t bytes = 0;
        for (const Pending& p : pending) {
            if (p.kind == LineKind::focus) {
                ++lines;
                bytes += p.bytes.size();
            }
        }
        for (auto it = pending.begin(); it != pending.end() && lines > 1;) {
            if (lines <= maxPendingFocusLines && bytes <= maxPendingFocusBytes) {
                break;
            }
            if (it->kind != LineKind::focus) {
                ++it;
                continue;
            }
            --lines;
            bytes -= it->bytes.size();
            it = pending.erase(it);
        }
    }

    void writeAll() {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return !pending.empty() || stopping; });
            if (pending.empty()) {
                break; // stopping, and everything is written
            }
            const Pending next = std::move(pending.front());
            pending.pop_front();
            writing = true;
            lock.unlock();
            output(next.bytes);
            lock.lock();
            writing = false;
            changed.notify_all();
        }
        ended = true;
        changed.notify_all();
    }

    Output output;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Pending> pending;
    bool statusSeen = false;
    bool writing = false;
    bool stopping = false;
    bool ended = false;  // the thread has left its loop
    bool gaveUp = false; // a bounded finish passed its bound: the reader does not read
};

LineWriter::LineWriter(Output output) : state_(std::make_shared<State>(std::move(output))) {}

LineWriter::~LineWriter() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
    if (!thread_.joinable()) {
        return;
    }
    const auto bound = state_->gaveUp ? std::chrono::milliseconds(0) : lastLinesBound;
    const bool ended = state_->changed.wait_for(lock, bound, [&] { return state_->ended; });
    lock.unlock();
    if (ended) {
        thread_.join(); // it has left its loop: the join is immediate
    } else {
        thread_.detach(); // blocked in a write to a reader that never reads
    }
}

void LineWriter::write(std::string_view line, LineKind kind) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes += '\n';
    {
        const std::lock_guard lock(state_->mutex);
        state_->add(std::move(bytes), kind);
        if (!thread_.joinable()) {
            thread_ = std::thread([state = state_] { state->writeAll(); });
        }
    }
    state_->changed.notify_all();
}

bool LineWriter::finish(std::chrono::milliseconds bound) {
    std::unique_lock lock(state_->mutex);
    const bool finished = state_->changed.wait_for(
        lock, bound, [&] { return state_->pending.empty() && !state_->writing; });
    state_->gaveUp = !finished;
    return finished;
}

} // namespace platform
