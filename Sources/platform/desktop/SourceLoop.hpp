// The main loop and standard streams of a desktop built on a window source: the system's own.
// A window source adds what it waits on to the loop (descriptors on POSIX; on Windows its
// hooks deliver through the thread's message queue, which the loop serves).
#pragma once

#if defined(_WIN32)
#include "windows/WinLoop.hpp"
#include "windows/WinStreams.hpp"

namespace platform {
using SourceLoop = WinLoop;
using SourceStreams = WinStreams;
} // namespace platform
#else
#include "posix/PollLoop.hpp"
#include "posix/PosixStreams.hpp"

namespace platform {
using SourceLoop = PollLoop;
using SourceStreams = PosixStreams;
} // namespace platform
#endif
