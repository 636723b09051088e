// Picks the desktop backend and hands it to the entry.
#include "Entry.hpp"
#include "headless/HeadlessDesktop.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    platform::HeadlessDesktop desktop;
    auto platform = desktop.platform();
    return probe::runEntry(arguments, platform);
}
