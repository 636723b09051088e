// The desktops this build can run on, as a table tried in order at run time; headless comes
// last and always starts. The build writes the table (DesktopList.inc) from the desktop folders
// it compiled: adding a desktop is its folder and one line in Sources/platform/CMakeLists.txt.
#pragma once

#include "DesktopChoice.hpp"

#include <memory>
#include <string_view>

namespace probe {

// The first desktop of the table that is named here and starts; with forced (ORVEL_BACKEND)
// the one of that name. An unknown name, or a forced desktop that cannot start, is said on
// errors and gives the headless desktop: the probe always runs.
[[nodiscard]] std::unique_ptr<platform::Desktop>
chooseDesktop(std::string_view forced, const platform::DesktopOptions& options,
              platform::StandardStreams& errors);

} // namespace probe
