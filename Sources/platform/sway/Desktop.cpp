#include "DesktopChoice.hpp"
#include "SwayWindowSource.hpp"
#include "atspi/Beside.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {

const DesktopChoice& sway() {
    static const DesktopChoice choice{
        "sway", [] { return environmentNames("SWAYSOCK") || environmentNames("I3SOCK"); },
        [](const DesktopOptions& options) {
            return desktopOn(sway::SwayWindowSource::connect(),
                             atspi::besideWindows(options.elementTree));
        },
        "keine Verbindung zum sway-Socket", true};
    return choice;
}

} // namespace platform::desktops
