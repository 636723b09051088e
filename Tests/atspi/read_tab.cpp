// Reads a browser's active tab as the probe does, several times, and prints for each read one
// JSON line with what the read cost in accessibility calls and in time: for the tests on real
// browsers, and to see where a read's time goes.
// Usage: read_tab PID BUNDLE_ID WINDOW_TITLE READS
#include "AtspiTabs.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: read_tab PID BUNDLE_ID WINDOW_TITLE READS\n";
        return 2;
    }
    platform::RunningApplication application;
    application.processIdentifier = static_cast<platform::ProcessId>(std::atoi(argv[1]));
    application.bundleIdentifier = argv[2];
    const std::string title = argv[3];
    platform::atspi::AtspiTabReader reader;
    for (int read = std::atoi(argv[4]); read > 0; --read) {
        const auto started = std::chrono::steady_clock::now();
        const platform::TabRead tab = reader.activeTab(application, title);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - started;
        nlohmann::json line{
            {"calls", reader.callsOfLastRead()}, {"ms", took.count()}, {"timedOut", tab.timedOut}};
        if (tab.url) {
            line["url"] = *tab.url;
        }
        if (tab.isPrivate) {
            line["private"] = *tab.isPrivate;
        }
        std::cout << line.dump() << '\n';
    }
    return 0;
}
