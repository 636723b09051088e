// The names a regular profile's window shows on the profile button of a Chromium browser: what
// the tab reader compares an unknown button name with before it calls a window not private.
// The real one reads the browser's Local State (LocalStateProfiles.cpp); tests give names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::windows {

class BrowserProfiles {
public:
    virtual ~BrowserProfiles() = default;
    // The profiles' names of the browser that runs this program (its full path); empty when
    // they cannot be read.
    virtual std::vector<std::string> names(std::string_view executable) = 0;
};

// Windows only: from the browser's "Local State" file under %LOCALAPPDATA%.
std::unique_ptr<BrowserProfiles> makeLocalStateProfiles();

} // namespace platform::windows
