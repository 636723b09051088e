// Standard output written by a thread of its own, so that a reader that stalls never blocks
// the main thread: the desktop's events keep being read meanwhile. Every line is a full state
// of its kind, so what waits for a stalled reader is bounded: of the focus lines the oldest are
// dropped when too many wait (the newest is always kept); of the status, idle and lock lines
// only the newest waiting one of each kind stays, except that the first status line is always
// written. A reader that resumes never sees an older state after a newer one of the same kind.
#pragma once

#include "Platform.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class LineWriter {
public:
    static constexpr std::size_t maxPendingFocusLines = 32;
    static constexpr std::size_t maxPendingFocusBytes = std::size_t{1} << 20;
    // How long the lines still waiting when the writer goes may take to leave: a host that
    // reads nothing keeps the process from ending no longer than this.
    static constexpr std::chrono::milliseconds lastLinesBound{2000};

    // Writes all the bytes to the stream, waiting for room as long as it takes; when the
    // reader is gone it ends the process with status 0 (there is nobody left to report to).
    using Output = std::function<void(std::string_view bytes)>;

    explicit LineWriter(Output output);
    // Writes what is still waiting, for lastLinesBound at most (none when finish already gave
    // up on the reader), then stops the thread; one stuck in a write is left behind.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Any thread. The line and one line feed.
    void write(std::string_view line, LineKind kind);
    // Any thread: waits until every line handed over so far has been written, or the bound
    // has passed; true when nothing is left.
    bool finish(std::chrono::milliseconds bound);

    struct State;

private:
    // Shared with the thread, which may outlive the writer when its reader never reads.
    std::shared_ptr<State> state_;
    std::thread thread_; // started with the first line
};

} // namespace platform
