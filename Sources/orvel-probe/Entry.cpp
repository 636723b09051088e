#include "Entry.hpp"

#include "PresenceReport.hpp"
#include "Probe.hpp"
#include "StdinWatcher.hpp"
#include "WindowDump.hpp"
#include "common/LineWriter.hpp"

#include <algorithm>
#include <cstdio>

namespace probe {

bool hasFlag(const std::vector<std::string>& arguments, std::string_view flag) {
    return std::ranges::any_of(arguments, [&](const std::string& a) { return a == flag; });
}

Mode modeFor(const std::vector<std::string>& arguments) {
    if (hasFlag(arguments, "--dump-window")) {
        return Mode::windowDump;
    }
    if (hasFlag(arguments, "--once")) {
        return Mode::once;
    }
    return Mode::run;
}

bool watchesStandardInput(const std::vector<std::string>& arguments) {
    return modeFor(arguments) == Mode::run && hasFlag(arguments, "--exit-on-stdin-eof");
}

int runEntry(const std::vector<std::string>& arguments, platform::Platform& platform,
             StdinWatcher& watcher) {
#if !defined(_WIN32)
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    // Not on Windows: no line goes through stdio there (each leaves in one WriteFile), and
    // Microsoft's C runtime takes _IOLBF only with a size of 2 or more: with 0 it calls the
    // invalid-parameter handler, which ends the process before its first line.

    const std::optional<int> idleAfter = idleThreshold(arguments, platform.streams);
    // Created in every mode and kept for the life of the process.
    const auto probe = Probe::make(platform, hasFlag(arguments, "--prompt-accessibility"));

    switch (modeFor(arguments)) {
    case Mode::windowDump:
        WindowDump::run(platform);
        return 0;
    case Mode::once:
        probe->snapshot();
        // A host that does not read holds the end no longer than this.
        platform.streams.finishWriting(platform::LineWriter::lastLinesBound);
        return 0;
    case Mode::run:
        break;
    }
    watcher.finishWith(platform.streams);
    if (watchesStandardInput(arguments)) {
        watcher.start();
    }
    probe->start();
    // Opt-in: a host that does not ask sees only the status and focus lines.
    const auto presence = idleAfter ? PresenceReport::start(platform, *idleAfter) : nullptr;
    platform.mainLoop.run();
    platform.streams.finishWriting(platform::LineWriter::lastLinesBound);
    return 0;
}

} // namespace probe
