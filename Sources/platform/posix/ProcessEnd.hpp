// Work that must run however the process ends: a desktop that changed something outside the
// process (a script loaded into the compositor) undoes it here. Every end the probe chooses
// (end of input, a closed standard output, the desktop gone, a normal return) and the usual
// termination signals pass through it; only a crash or SIGKILL does not.
#pragma once

#include <functional>

namespace platform {

// Adds work to run once at the end, on whichever thread ends the process.
void atProcessEnd(std::function<void()> work);

// Runs the end work (once in the life of the process); for a normal return from main.
void runProcessEndWork();

// Runs the end work, then ends the process with the status at once.
[[noreturn]] void endProcess(int status);

// From now on SIGTERM, SIGINT and SIGHUP run the end work before the process dies of them,
// and a closed standard output ends it through endProcess instead of SIGPIPE. Call it before
// any other thread starts: the signals are blocked in this thread and every later one, and a
// thread of its own waits for them.
void endThroughProcessEndOnSignals();

} // namespace platform
