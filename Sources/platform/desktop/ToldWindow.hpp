// The active window of a desktop that tells it rather than being asked (sway's events, a
// compositor's reports, the foreign-toplevel handles, a script): what it last said, answered
// to activeWindow() and title(), and reported upward once per burst of news. A burst that ends
// where it began reports nothing.
#pragma once

#include "WindowSource.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The probe's id of a window that the desktop names by a string (a compositor's id, a
// script's name): its FNV-1a hash, never 0.
[[nodiscard]] WindowId windowIdNamed(std::string_view name);

struct ToldWindow {
    ActiveWindow active;
    std::optional<std::string> title;
    std::optional<std::string> windowId; // the desktop's own, as the line shows it
};

class ToldActiveWindow {
public:
    // What the desktop says now; reported only by report().
    void set(std::optional<ToldWindow> window) { now_ = std::move(window); }
    // The window as last told, to change in place (a retitle); absent when none is active.
    [[nodiscard]] std::optional<ToldWindow>& now() { return now_; }
    [[nodiscard]] const std::optional<ToldWindow>& now() const { return now_; }

    // What the desktop said before the probe listened counts as reported: it is where the
    // tracker starts.
    void takeAsReported() { reported_ = now_; }

    [[nodiscard]] std::optional<ActiveWindow> activeWindow() const;
    // The title and id of the window told last; another window is gone.
    [[nodiscard]] WindowRead read(WindowId window) const;

    // Tells events how now differs from the last report: another window or application is
    // windowActivated, none is activeWindowGone, the same one with another title is
    // windowRetitled.
    void report(WindowEvents& events);

private:
    std::optional<ToldWindow> now_;
    std::optional<ToldWindow> reported_;
};

} // namespace platform
