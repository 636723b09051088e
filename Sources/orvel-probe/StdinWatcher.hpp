#pragma once

#include "Platform.hpp"

#include <atomic>

namespace probe {

// Reads standard input on a thread of its own, discarding what it reads; at end of file (or
// a failed read) ends the process with status 0 at once, wherever the main thread is (in a
// script run, behind a stalled reader, in another client's server grab, still waiting for a
// desktop to answer at start). Lines already handed to the streams it finishes with get a
// short time to leave, so none is cut in half while the reader reads; no static destructor
// runs under the main thread's feet. It must live until the process ends.
class StdinWatcher {
public:
    // Starts the thread, once; later calls do nothing.
    void start();
    // The streams whose lines are let out at the end. Until a desktop hands out its streams no
    // line has been written, and the end waits for none.
    void finishWith(platform::StandardStreams& streams) { streams_.store(&streams); }

private:
    std::atomic<bool> started_{false};
    std::atomic<platform::StandardStreams*> streams_{nullptr};
};

} // namespace probe
