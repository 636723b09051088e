// What a helper inside the compositor (a KWin script, a GNOME Shell extension) reports to the
// probe: one JSON string per call, {"window":{"id","app","caption","pid"}} or {"window":null}.
#pragma once

#include "Platform.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbus {

struct ReportedWindow {
    std::string id;          // the compositor's own id of the window
    std::string application; // its application id (a desktop file name, else the class)
    std::string caption;
    ProcessId pid = 0; // 0: unknown
};

struct Report {
    std::optional<ReportedWindow> window; // none: no window is active
};

// Absent when the text is not a report.
std::optional<Report> parseReport(std::string_view json);

} // namespace platform::dbus
