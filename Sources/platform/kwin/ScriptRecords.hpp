// The records of the scripts probes have loaded into KWin: while a probe's script is loaded,
// its text stays in a file named after the probe's pid, in a folder only the user can enter.
// A record whose probe is gone is a script left behind by a crash.
#pragma once

#include "Platform.hpp"

#include <optional>
#include <string>
#include <vector>

namespace platform::kwin {

// $XDG_RUNTIME_DIR/orvel-probe, else /tmp/orvel-probe-<uid>; made 0700 when missing. Absent
// when it cannot be made or is not a folder of the user's own that only the user can enter.
std::optional<std::string> recordFolder();

std::string recordPath(const std::string& folder, ProcessId pid);
// The script's name in KWin, unique to the probe process.
std::string scriptName(ProcessId pid);

// The pids of the records in the folder whose process no longer runs.
std::vector<ProcessId> abandonedRecords(const std::string& folder);

// Writes the record (0600), replacing one of the same name; false when it cannot.
bool writeRecord(const std::string& path, const std::string& text);

} // namespace platform::kwin
