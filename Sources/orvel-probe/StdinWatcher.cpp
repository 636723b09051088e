#include "StdinWatcher.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace probe {
namespace {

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

void startStdinWatcher(platform::MainLoop& mainLoop) {
    std::thread([&mainLoop] {
        drainUntilEndOfFile();
        mainLoop.postToMainThread([] {
            std::fflush(stdout);
            std::_Exit(0);
        });
    }).detach();
}

} // namespace probe
