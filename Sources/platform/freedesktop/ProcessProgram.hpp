// Which program a process runs, as Linux tells it: for checking that a peer on a bus is the
// program it claims to be.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform::freedesktop {

// The file name of the process's executable ("kwin_wayland", "firefox-esr"); absent when it
// cannot be read (the process is gone, is another user's, or lives in another PID namespace).
// Anyone can give a copy of any program this name: it tells what a process claims to be.
std::optional<std::string> programOf(std::uint32_t pid);

// The file name of the process's executable when the system installed it: the executable and
// every folder above it belong to root and no one else may change them, so no other user can
// have put it there, copied, renamed or linked; it lies on a file system that allows set-user-id
// programs, which none a user mounts does; and its path names that file here. A symbolic link
// gives its target's name. Absent otherwise, and when it cannot be read. An executable removed
// while it runs (a package update) counts when it is gone everywhere.
std::optional<std::string> installedProgramOf(std::uint32_t pid);

// The process that started this one (its parent, as the kernel tells it now); absent when it
// cannot be read.
std::optional<std::uint32_t> parentOf(std::uint32_t pid);

// Whether the process runs one of these programs as the system installed it: how a peer on a
// bus is believed to be the desktop's own service.
bool runsInstalledProgram(std::uint32_t pid, std::initializer_list<std::string_view> programs);

} // namespace platform::freedesktop
