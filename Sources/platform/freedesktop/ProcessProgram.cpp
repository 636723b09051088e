#include "ProcessProgram.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::freedesktop {
namespace {

constexpr std::string_view replacedMark = " (deleted)";

// The path of the process's executable as the kernel names it: absolute, without symbolic
// links, and marked when the file was removed since (the package was updated while it runs).
std::optional<std::string> executablePath(std::uint32_t pid) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt; // unreadable, or cut short
    }
    const std::string_view path(target.data(), static_cast<std::size_t>(length));
    if (!path.starts_with('/')) {
        return std::nullopt;
    }
    return std::string(path);
}

std::string fileName(std::string_view path) {
    if (path.ends_with(replacedMark)) {
        path.remove_suffix(replacedMark.size());
    }
    return std::string(path.substr(path.rfind('/') + 1));
}

// Only root can change it: root's, and writable by no one else. A group's write bit counts
// even for root's group: on a file with an access list it is the list's mask, which may let
// any user in.
bool onlyRootChanges(const struct stat& file) {
    return file.st_uid == 0 && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::optional<std::string> programOf(std::uint32_t pid) {
    const auto path = executablePath(pid);
    if (!path) {
        return std::nullopt;
    }
    return fileName(*path);
}

std::optional<std::string> installedProgramOf(std::uint32_t pid) {
    const auto named = executablePath(pid);
    if (!named) {
        return std::nullopt;
    }
    // The file the process runs, even one removed since: not whatever has its name now.
    struct stat file {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    if (::stat(link.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || !onlyRootChanges(file)) {
        return std::nullopt;
    }
    // A user may mount a file system of their own making (FUSE, a disk image through udisks),
    // where every file can be root's; such mounts are always nosuid, the system's never.
    struct statvfs mounted {};
    if (::statvfs(link.c_str(), &mounted) != 0 || (mounted.f_flag & ST_NOSUID) != 0) {
        return std::nullopt;
    }
    std::string_view path = *named;
    if (path.ends_with(replacedMark)) {
        // A package update removes the file everywhere; one name of several removed is a link
        // that someone made and took away again.
        if (file.st_nlink != 0) {
            return std::nullopt;
        }
        path.remove_suffix(replacedMark.size());
    } else {
        // The path must name that very file here: a process in a mount namespace of its own
        // names its executable by folders that are not ours.
        struct stat atPath {};
        if (::lstat(std::string(path).c_str(), &atPath) != 0 || !sameFile(atPath, file)) {
            return std::nullopt;
        }
    }
    // A folder another user may write could hold a copy of, or a link to, an installed file.
    // The kernel's path has no symbolic links, so each folder above is the real one; "/" last.
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos;
         slash = slash > 0 ? path.rfind('/', slash - 1) : std::string_view::npos) {
        struct stat folder {};
        const std::string above(slash > 0 ? path.substr(0, slash) : "/");
        if (::lstat(above.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            !onlyRootChanges(folder)) {
            return std::nullopt;
        }
    }
    return fileName(path);
}

// /proc/PID/stat: "PID (NAME) STATE PPID ...", where the name may hold any character but the
// last ")" ends it.
std::optional<std::uint32_t> parentOf(std::uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::array<char, 1024> line{};
    if (!stat.read(line.data(), line.size() - 1) && stat.gcount() <= 0) {
        return std::nullopt;
    }
    const std::string_view text(line.data(), static_cast<std::size_t>(stat.gcount()));
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string_view::npos || nameEnd + 4 >= text.size()) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(nameEnd + 4); // past ") S "
    std::uint32_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc{} || end == rest.data()) {
        return std::nullopt;
    }
    return parent;
}

bool runsInstalledProgram(std::uint32_t pid, std::initializer_list<std::string_view> programs) {
    const auto program = installedProgramOf(pid);
    return program && std::ranges::find(programs, *program) != programs.end();
}

} // namespace platform::freedesktop
