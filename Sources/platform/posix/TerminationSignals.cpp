#include "TerminationSignals.hpp"

#include "common/ProcessEnd.hpp"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace platform {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, signal);
    }
    return set;
}

// Dies of the signal as if it had never been caught, so the parent sees the same status.
[[noreturn]] void dieOf(int signal) {
    (void)std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace

void endThroughProcessEndOnSignals() {
    sigset_t blocked = terminationSignals();
    // A write to a closed pipe then fails with EPIPE, which the writer turns into endProcess.
    sigaddset(&blocked, SIGPIPE);
    (void)::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::thread([] {
        const sigset_t waited = terminationSignals();
        int signal = 0;
        while (::sigwait(&waited, &signal) != 0) {
        }
        runProcessEndWork();
        dieOf(signal);
    }).detach();
}

} // namespace platform
