#include "DesktopEntry.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace platform::freedesktop {
namespace {

std::vector<std::string> dataDirectories() {
    std::vector<std::string> directories;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && *home != '\0') {
        directories.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
        directories.push_back(std::string(user) + "/.local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dirs != nullptr && *dirs != '\0' ? dirs
                                                             : "/usr/local/share:/usr/share");
    for (std::string directory; std::getline(list, directory, ':');) {
        if (!directory.empty()) {
            directories.push_back(directory);
        }
    }
    return directories;
}

bool isSafeId(const std::string& applicationId) {
    // The id comes from another client's window property. Application ids are reverse-DNS
    // names; anything that could leave the applications folder or cut the path is not one.
    return !applicationId.empty() &&
           applicationId.find_first_of(std::string("/\0", 2)) == std::string::npos &&
           !applicationId.starts_with('.');
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

} // namespace

std::optional<std::string> desktopEntryIdIgnoringCase(const std::string& applicationId) {
    if (!isSafeId(applicationId)) {
        return std::nullopt;
    }
    constexpr std::string_view suffix = ".desktop";
    for (const std::string& directory : dataDirectories()) {
        std::error_code error;
        for (std::filesystem::directory_iterator entries(directory + "/applications", error), end;
             !error && entries != end; entries.increment(error)) {
            const std::string file = entries->path().filename().string();
            if (file.size() == applicationId.size() + suffix.size() && file.ends_with(suffix) &&
                equalIgnoringCase(std::string_view(file).substr(0, applicationId.size()),
                                  applicationId)) {
                return file.substr(0, applicationId.size());
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> desktopEntryName(const std::string& applicationId) {
    if (!isSafeId(applicationId)) {
        return std::nullopt;
    }
    for (const std::string& directory : dataDirectories()) {
        std::string path = directory;
        path += "/applications/";
        path += applicationId;
        path += ".desktop";
        std::ifstream entry(path);
        if (!entry) {
            continue;
        }
        bool inMainGroup = false;
        for (std::string line; std::getline(entry, line);) {
            if (line.ends_with('\r')) {
                line.pop_back(); // written on Windows
            }
            if (line.starts_with('[')) {
                inMainGroup = line == "[Desktop Entry]";
            } else if (inMainGroup && line.starts_with("Name=")) {
                return line.substr(5);
            }
        }
    }
    return std::nullopt;
}

} // namespace platform::freedesktop
