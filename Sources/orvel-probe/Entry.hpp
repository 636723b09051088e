// The program's entry: flags, mode, and the run loop. main() picks the desktop and calls it;
// tests call it with the simulated desktop.
#pragma once

#include "Platform.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace probe {

// A flag is set when any argument, the program path included, equals it as a whole string.
[[nodiscard]] bool hasFlag(const std::vector<std::string>& arguments, std::string_view flag);

enum class Mode { windowDump, once, run };

// "--dump-window" wins over "--once", which wins over the run mode.
[[nodiscard]] Mode modeFor(const std::vector<std::string>& arguments);

class StdinWatcher;

// Whether standard input is watched for its end: "--exit-on-stdin-eof" in the run mode.
[[nodiscard]] bool watchesStandardInput(const std::vector<std::string>& arguments);

// Runs the probe and returns the exit status, which is always 0. The watcher of standard input
// (started here if the flags ask for it and the caller has not started it yet) lets this
// platform's lines out at the end.
int runEntry(const std::vector<std::string>& arguments, platform::Platform& platform,
             StdinWatcher& watcher);

} // namespace probe
