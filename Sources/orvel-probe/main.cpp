// Picks the desktop backend and hands it to the entry.
#include "Entry.hpp"
#include "Log.hpp"
#include "headless/HeadlessDesktop.hpp"
#include "posix/ProcessStart.hpp"

#if defined(ORVEL_BACKEND_MACOS)
#include "MacDesktop.hpp"
#elif defined(ORVEL_BACKEND_X11)
#include "X11Desktop.hpp"
#endif

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::openMissingStandardDescriptors();
    platform::restoreDefaultBrokenPipeSignal();
    const std::vector<std::string> arguments(argv, argv + argc);

#if defined(ORVEL_BACKEND_MACOS)
    // Lives until the process ends: callbacks of the run loop refer to it.
    static platform::macos::MacDesktop desktop;
    auto platform = desktop.platform();
    return probe::runEntry(arguments, platform);
#else
#if defined(ORVEL_BACKEND_X11)
    // The element tree of the window dump comes from AT-SPI; the tracker never needs it.
    static const std::unique_ptr<platform::x11::X11Desktop> x11 =
        platform::x11::X11Desktop::connect(probe::hasFlag(arguments, "--dump-window"));
    if (x11) {
        auto platform = x11->platform();
        return probe::runEntry(arguments, platform);
    }
#endif
    // No desktop to watch: the probe still reports its status and then waits.
    static platform::HeadlessDesktop desktop;
    auto platform = desktop.platform();
#if defined(ORVEL_BACKEND_X11)
    probe::log(platform.streams, "keine Verbindung zum X-Server");
#endif
    return probe::runEntry(arguments, platform);
#endif
}
