// The one place that wires things: picks the desktop and hands it to the entry.
#include "Backends.hpp"
#include "Entry.hpp"
#include "posix/PosixStreams.hpp"
#include "posix/ProcessEnd.hpp"
#include "posix/ProcessStart.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::openMissingStandardDescriptors();
    platform::restoreDefaultBrokenPipeSignal();
    const std::vector<std::string> arguments(argv, argv + argc);

    const char* forced = std::getenv("ORVEL_BACKEND");
    platform::PosixStreams errors;
    // Lives until the process ends: callbacks of the main loop refer to it.
    static const std::unique_ptr<platform::Desktop> desktop = probe::chooseDesktop(
        forced != nullptr ? forced : "", {probe::hasFlag(arguments, "--dump-window")}, errors);
    auto platform = desktop->platform();
    const int status = probe::runEntry(arguments, platform);
    platform::runProcessEndWork();
    return status;
}
