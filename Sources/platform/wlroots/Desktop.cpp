#include "DesktopChoice.hpp"
#include "ForeignToplevelSource.hpp"
#include "atspi/Beside.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {

const DesktopChoice& wlroots() {
    static const DesktopChoice choice{
        "wlroots", [] { return environmentNames("WAYLAND_DISPLAY"); },
        [](const DesktopOptions& options) {
            return desktopOn(wlroots::ForeignToplevelSource::connect(),
                             atspi::besideWindows(options.elementTree));
        },
        "keine Wayland-Verbindung mit zwlr_foreign_toplevel_manager_v1", false};
    return choice;
}

} // namespace platform::desktops
