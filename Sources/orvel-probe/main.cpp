// The one place that wires things: picks the desktop and hands it to the entry.
#include "Desktops.hpp"
#include "Entry.hpp"
#include "StdinWatcher.hpp"
#include "common/ProcessEnd.hpp"
#include "desktop/SourceLoop.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "ProbeCore/WideText.hpp"
#else
#include "posix/ProcessStart.hpp"
#endif

namespace {

int run(const std::vector<std::string>& arguments) {
    // Watching before any desktop is tried: one that takes its time to answer must not keep
    // the probe from ending with its input.
    static probe::StdinWatcher watcher;
    if (probe::watchesStandardInput(arguments)) {
        watcher.start();
    }
    const char* forced = std::getenv("ORVEL_BACKEND");
    platform::SourceStreams errors;
    // Lives until the process ends: callbacks of the main loop refer to it.
    static const std::unique_ptr<platform::Desktop> desktop = probe::chooseDesktop(
        forced != nullptr ? forced : "", {probe::hasFlag(arguments, "--dump-window")}, errors);
    auto platform = desktop->platform();
    const int status = probe::runEntry(arguments, platform, watcher);
    platform::runProcessEndWork();
    return status;
}

} // namespace

#if defined(_WIN32)
// The arguments arrive as UTF-16 and go on as UTF-8, like everything else the probe handles.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(probe::narrow(argv[i]));
    }
    return run(arguments);
}
#else
int main(int argc, char** argv) {
    platform::openMissingStandardDescriptors();
    platform::restoreDefaultBrokenPipeSignal();
    return run(std::vector<std::string>(argv, argv + argc));
}
#endif
