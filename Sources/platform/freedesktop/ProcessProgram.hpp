// Which program a process runs, as Linux tells it: for checking that a peer on a bus is the
// program it claims to be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::freedesktop {

// The file name of the process's executable ("kwin_wayland", "firefox-esr"); absent when it
// cannot be read (the process is gone, is another user's, or lives in another PID namespace).
std::optional<std::string> programOf(std::uint32_t pid);

} // namespace platform::freedesktop
