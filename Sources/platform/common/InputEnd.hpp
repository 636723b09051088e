// The end of standard input, in the system's own terms (posix/InputEnd.cpp,
// windows/InputEnd.cpp).
#pragma once

namespace platform {

// Reads standard input until it ends, discarding what it reads, and returns then. A failed
// read counts as the end too: nothing more can come. The buffer is fixed, so a parent that
// writes an endless line without a line feed costs no memory. Blocks the calling thread.
void waitForEndOfInput();

} // namespace platform
