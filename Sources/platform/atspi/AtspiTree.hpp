// The accessibility tree of Linux desktops (AT-SPI, over D-Bus), for the window dump. The
// library is loaded only when a tree is made, so the run mode never touches D-Bus.
#pragma once

#include "desktop/WindowSource.hpp"

#include <memory>

namespace platform::atspi {

// The focused window of a process is its active top-level accessible.
std::unique_ptr<ElementTree> makeTree();

} // namespace platform::atspi
