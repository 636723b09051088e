// One line of a desktop script (ORVEL_SCRIPT): JSON, one object per line, each a step of the
// scripted desktop. Keys:
//   "bundleId", "app", "title"  strings: the active window's application id, its name, its title
//   "pid"                       the application's process id, 1 to 2147483647
//   "window"                    a string naming the window; lines of the same window retitle it
//                               (default: one window per application)
//   "none": true                no window is active (no other window key then)
//   "delay"                     seconds to wait before the step, 0 to 86400 (default 0)
#pragma once

#include "desktop/ToldWindow.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform::script {

struct Step {
    double delaySeconds = 0;
    std::optional<ToldWindow> window; // absent: no window active
};

// The step, or why the line is not one (German, for the probe's diagnostic).
using Parsed = std::variant<Step, std::string>;

[[nodiscard]] Parsed parseLine(std::string_view line);

} // namespace platform::script
