// Work that must run however the process ends: a desktop that changed something outside the
// process (a script loaded into the compositor) undoes it here. Every end the probe chooses
// (end of input, a closed standard output, the desktop gone, a normal return) passes through
// it, and on POSIX the usual termination signals too (posix/TerminationSignals.hpp); only a
// crash or a kill does not.
#pragma once

#include <functional>

namespace platform {

// Adds work to run once at the end, on whichever thread ends the process.
void atProcessEnd(std::function<void()> work);

// Runs the end work (once in the life of the process); for a normal return from main.
void runProcessEndWork();

// Runs the end work, then ends the process with the status at once.
[[noreturn]] void endProcess(int status);

} // namespace platform
