// freedesktop.org desktop entries, for the display name of an application that Linux desktops
// identify by an id (a GTK application id, a Wayland app_id, an X class).
#pragma once

#include <optional>
#include <string>

namespace platform::freedesktop {

// The Name= of the main group of <id>.desktop in the XDG data directories; absent when there
// is none, or when the id could leave the applications folder (it comes from another client).
std::optional<std::string> desktopEntryName(const std::string& applicationId);

// The id of the desktop entry whose id is the application id but for the case of its ASCII
// letters (the first in the XDG data directories' order); absent when there is none.
std::optional<std::string> desktopEntryIdIgnoringCase(const std::string& applicationId);

} // namespace platform::freedesktop
