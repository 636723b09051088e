#include "StdinWatcher.hpp"

#include "common/InputEnd.hpp"
#include "common/ProcessEnd.hpp"

#include <chrono>
#include <thread>

namespace probe {
namespace {

// Long enough for a reading host to take the lines already written; short enough that a host
// that stopped reading still sees the probe end promptly.
constexpr std::chrono::milliseconds lastLinesBound{500};

} // namespace

void StdinWatcher::start() {
    if (started_.exchange(true)) {
        return;
    }
    std::thread([this] {
        platform::waitForEndOfInput();
        if (platform::StandardStreams* streams = streams_.load()) {
            streams->finishWriting(lastLinesBound);
        }
        platform::endProcess(0);
    }).detach();
}

} // namespace probe
