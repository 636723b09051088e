// The accessibility attribute and notification names that cross the boundary, declared once.
// They are macOS's own names; the other desktops answer to the same ones.
#pragma once

#include <string_view>

namespace platform::ax {

// Attributes.
inline constexpr std::string_view focusedWindow = "AXFocusedWindow";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view roleDescription = "AXRoleDescription";
inline constexpr std::string_view identifier = "AXIdentifier";
inline constexpr std::string_view description = "AXDescription";
inline constexpr std::string_view help = "AXHelp";

// Notifications.
inline constexpr std::string_view focusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr std::string_view mainWindowChanged = "AXMainWindowChanged";
inline constexpr std::string_view titleChanged = "AXTitleChanged";

} // namespace platform::ax
