#include "DesktopChoice.hpp"
#include "ScriptWindowSource.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {

// First in the table: a host that names a script wants it, whatever desktop runs around it.
const DesktopChoice& script() {
    static const DesktopChoice choice{"script", [] { return environmentNames("ORVEL_SCRIPT"); },
                                      [](const DesktopOptions& options) {
                                          return desktopOn(
                                              script::ScriptWindowSource::connect(options.errors));
                                      },
                                      "ORVEL_SCRIPT kann nicht gelesen werden", true};
    return choice;
}

} // namespace platform::desktops
