#include "ScriptRecords.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kwin {
namespace {

constexpr std::string_view prefix = "kwin-";
constexpr std::string_view suffix = ".js";

bool isPrivateFolder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

} // namespace

std::optional<std::string> recordFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime != nullptr && *runtime == '/'
            ? std::string(runtime) + "/orvel-probe"
            : std::string("/tmp/orvel-probe-").append(std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // An existing path under /tmp may be anyone's: only a folder of our own that nobody else
    // can enter will do.
    if (!isPrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

std::string recordPath(const std::string& folder, ProcessId pid) {
    return folder + "/" + std::string(prefix) + std::to_string(pid) + std::string(suffix);
}

std::string scriptName(ProcessId pid) {
    return std::string("orvel-probe-").append(std::to_string(pid));
}

std::vector<ProcessId> abandonedRecords(const std::string& folder) {
    std::vector<ProcessId> abandoned;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return abandoned;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
            continue;
        }
        const std::string_view digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        ProcessId pid = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0 ||
            pid == ::getpid()) {
            continue;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            abandoned.push_back(pid);
        }
    }
    ::closedir(directory);
    return abandoned;
}

bool writeRecord(const std::string& path, const std::string& text) {
    (void)::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(fd);
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::close(fd) == 0;
}

} // namespace platform::kwin
