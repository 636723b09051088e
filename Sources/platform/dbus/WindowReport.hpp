// What a helper inside the compositor (a KWin script, a GNOME Shell extension) reports to the
// probe: one JSON string per call, {"window":{"id","app","caption","pid"}} or {"window":null}.
// A window the helper tells is private has "private":true and an empty caption (GNOME's
// extension); a probe that knows no "private" still takes the report, without the title. The
// parser checks the field and clears the caption of such a window; the fact itself goes no
// further yet: the tracker learns a window's privacy from the browser's tree, and taking the
// helper's word up to it would need a field in what window sources tell.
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
