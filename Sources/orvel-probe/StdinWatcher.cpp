#include "StdinWatcher.hpp"

#include "posix/ProcessEnd.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace probe {
namespace {

// Long enough for a reading host to take the lines already written; short enough that a host
// that stopped reading still sees the probe end promptly.
constexpr std::chrono::milliseconds lastLinesBound{500};

// Reads until end of file. The buffer is fixed, so a parent that writes an endless line
// without a line feed costs no memory.
void drainUntilEndOfFile() {
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0) {
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue; // a signal is not the end of input
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard input was left non-blocking by the parent: wait instead of spinning.
            pollfd input{STDIN_FILENO, POLLIN, 0};
            (void)::poll(&input, 1, -1);
            continue;
        }
        return; // end of file, or a read that failed
    }
}

} // namespace

void startStdinWatcher(platform::StandardStreams& streams) {
    std::thread([&streams] {
        drainUntilEndOfFile();
        streams.finishWriting(lastLinesBound);
        platform::endProcess(0);
    }).detach();
}

} // namespace probe
