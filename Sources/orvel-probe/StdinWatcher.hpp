#pragma once

#include "Platform.hpp"

namespace probe {

// Reads standard input on a thread of its own, discarding what it reads; at end of file (or
// a failed read) asks the main loop to flush standard output and end the process with status
// 0. Exiting from the main loop means no line is cut in half and no static destructor runs
// under the main thread's feet.
void startStdinWatcher(platform::MainLoop& mainLoop);

} // namespace probe
