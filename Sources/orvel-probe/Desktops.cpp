#include "Desktops.hpp"

#include "Log.hpp"

#include <string>
#include <vector>

namespace platform::desktops {
#define ORVEL_DESKTOP(name) const DesktopChoice& name();
#include "DesktopList.inc"
#undef ORVEL_DESKTOP
} // namespace platform::desktops

namespace probe {
namespace {

using platform::DesktopChoice;

const std::vector<const DesktopChoice*>& table() {
    static const std::vector<const DesktopChoice*> all{
#define ORVEL_DESKTOP(name) &platform::desktops::name(),
#include "DesktopList.inc"
#undef ORVEL_DESKTOP
    };
    return all;
}

} // namespace

std::unique_ptr<platform::Desktop> chooseDesktop(std::string_view forced,
                                                 const platform::DesktopOptions& asked,
                                                 platform::StandardStreams& errors) {
    platform::DesktopOptions options = asked;
    options.errors = &errors;
    options.forced = !forced.empty();
    const DesktopChoice& fallback = platform::desktops::headless();
    if (options.forced) {
        for (const DesktopChoice* desktop : table()) {
            if (desktop->name != forced) {
                continue;
            }
            if (auto created = desktop->create(options)) {
                return created;
            }
            log(errors,
                "ORVEL_BACKEND=" + std::string(forced) + ": " + std::string(desktop->unavailable));
            return fallback.create(options);
        }
        log(errors, "unbekanntes Backend in ORVEL_BACKEND: " + std::string(forced));
        return fallback.create(options);
    }
    for (const DesktopChoice* desktop : table()) {
        if (!desktop->named()) {
            continue;
        }
        if (auto created = desktop->create(options)) {
            return created;
        }
        if (desktop->sayWhenPassedOver) {
            log(errors, desktop->unavailable);
        }
    }
    return fallback.create(options);
}

} // namespace probe
