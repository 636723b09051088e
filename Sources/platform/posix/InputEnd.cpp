#include "common/InputEnd.hpp"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

void waitForEndOfInput() {
    // This thread may start before the probe decides who handles termination signals (a
    // desktop that unloads its script at the end waits for them on a thread of its own): it
    // takes none, so that none ends the process past that handling.
    sigset_t all;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_BLOCK, &all, nullptr);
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

} // namespace platform
