// Picks the desktop backend and hands it to the entry.
#include "Entry.hpp"

#if defined(ORVEL_BACKEND_MACOS)
#include "MacDesktop.hpp"
using NativeDesktop = platform::macos::MacDesktop;
#else
#include "headless/HeadlessDesktop.hpp"
using NativeDesktop = platform::HeadlessDesktop;
#endif

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Lives until the process ends: callbacks of the run loop refer to it.
    static NativeDesktop desktop;
    auto platform = desktop.platform();
    return probe::runEntry(arguments, platform);
}
