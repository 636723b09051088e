// The diagnostic mode: the accessibility elements of the focused window, as indented text on
// standard error.
#pragma once

#include "AccessibilityNames.hpp"
#include "Platform.hpp"

#include <array>
#include <string_view>

namespace probe::WindowDump {

inline constexpr std::array<std::string_view, 6> keys = {
    platform::ax::role,       platform::ax::subrole,     platform::ax::roleDescription,
    platform::ax::identifier, platform::ax::description, platform::ax::help};

void run(platform::Platform& platform);

// One line for the element, then its children's subtrees, down to maxDepth.
void dump(platform::Platform& platform, const platform::Element& element, int depth, int maxDepth);

} // namespace probe::WindowDump
