#pragma once

#include "Platform.hpp"

namespace probe {

// Reads standard input on a thread of its own, discarding what it reads; at end of file (or
// a failed read) ends the process with status 0 at once, wherever the main thread is (in a
// script run, behind a stalled reader, in another client's server grab). Lines already handed
// to standard output get a short time to leave, so none is cut in half while the reader
// reads; no static destructor runs under the main thread's feet.
void startStdinWatcher(platform::StandardStreams& streams);

} // namespace probe
