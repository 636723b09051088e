// The records of the scripts probes have loaded into KWin: while a probe's script is loaded,
// its text stays in a file named after the probe's unique bus name, in a folder only the user
// can enter. A record whose bus name has no owner any more is a script left behind by a crash.
// Bus names, unlike pids, are unique across PID namespaces (containers, sandboxes) that share
// one session bus.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kwin {

struct RecordFolder {
    std::optional<std::string> path; // absent: no folder of records to use
    std::string location;            // the folder that was tried
    std::string problem;             // why it cannot be used, in German
};

// $XDG_RUNTIME_DIR/orvel-probe, else /tmp/orvel-probe-<uid>; made 0700 when missing. Without a
// path when it cannot be made or is not a folder of the user's own that only the user can
// enter (another user made it first, or it is a link).
RecordFolder recordFolder();

// A fresh folder only this process knows (0700, a random name), for the script's file when
// there is no folder of records; absent when none can be made.
std::optional<std::string> privateScriptFolder();

// The probe's key: its unique bus name without the colon (":1.42" gives "1.42").
std::string recordKey(std::string_view uniqueName);
std::string recordPath(const std::string& folder, std::string_view key);
// The script's name in KWin, unique to the probe's connection.
std::string scriptName(std::string_view key);
// The keys of the records in the folder, but the one given.
std::vector<std::string> otherRecords(const std::string& folder, std::string_view own);

// Writes the record (0600), replacing one of the same name; false when it cannot.
bool writeRecord(const std::string& path, const std::string& text);

} // namespace platform::kwin
