// Which top-level window on the accessibility bus is the focused window of an application:
// shared by the window dump's tree and the tab reader.
#pragma once

#include "AccessibilityBus.hpp"
#include "Platform.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::atspi {

// A top-level window found on the accessibility bus, for the choice below.
struct FrameCandidate {
    ProcessId pid = 0;
    bool titled = false; // named as the focused window
    bool active = false; // marked active
};

// Which of the candidates is the focused window: one named as the window before one that is
// only marked active (a browser marks its new window active a moment after it is focused, and
// toolkits on Wayland may mark none), and of those named alike the active one. With
// oneProcess, none when frames of more than one process qualify: which of them is the
// application's cannot be told then, and no frame is better than another application's.
std::optional<std::size_t> chooseFrame(const std::vector<FrameCandidate>& candidates,
                                       bool oneProcess);

// Whether the process (its pid, as the bus daemon knows it) may answer for the application.
using ProcessCheck = std::function<bool(ProcessId)>;

// The focused top-level window of the process, or (pid 0: where the desktop tells no pid) of
// the processes that mayAnswer accepts (none given: of any process). Asks at most 512
// applications and 64 windows of each, within the bus's deadline.
struct FocusedFrame {
    Accessible window;
    bool active = false; // chosen as marked active (else by its name alone)
};
std::optional<FocusedFrame> focusedWindow(AccessibilityBus& bus, ProcessId pid,
                                          const std::optional<std::string>& title,
                                          const ProcessCheck& mayAnswer = {});

} // namespace platform::atspi
