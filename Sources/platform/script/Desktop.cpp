#include "DesktopChoice.hpp"
#include "ScriptWindowSource.hpp"
#include "desktop/SourceDesktop.hpp"

namespace platform::desktops {
namespace {

// The script is the whole desktop: what it does not tell, idleness and the lock, nobody tells,
// least of all the session the probe happens to run in.
class ScriptDesktop final : public Desktop {
public:
    explicit ScriptDesktop(std::unique_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

    Platform platform() override {
        Platform platform = desktop_->platform();
        platform.presence = nullptr;
        return platform;
    }

private:
    std::unique_ptr<Desktop> desktop_;
};

std::unique_ptr<Desktop> scriptDesktop(const DesktopOptions& options) {
    auto desktop = desktopOn(script::ScriptWindowSource::connect(options.errors));
    if (!desktop) {
        return nullptr;
    }
    return std::make_unique<ScriptDesktop>(std::move(desktop));
}

} // namespace

// First in the table: a host that names a script wants it, whatever desktop runs around it.
const DesktopChoice& script() {
    static const DesktopChoice choice{"script", [] { return environmentNames("ORVEL_SCRIPT"); },
                                      scriptDesktop, "ORVEL_SCRIPT kann nicht gelesen werden",
                                      true};
    return choice;
}

} // namespace platform::desktops
