// A desktop with no windows at all: nothing is ever active. The probe runs on it where no
// native desktop can be reached; it still reports its status and ends as it should.
//
// Provides: nothing but the status line.
#pragma once

#include "desktop/WindowSource.hpp"

namespace platform::headless {

class HeadlessWindowSource final : public WindowSource {
public:
    void start(WindowEvents&, SourceLoop&) override {}
    std::optional<ActiveWindow> activeWindow() override { return std::nullopt; }
    WindowRead read(WindowId) override { return {true, std::nullopt}; }
    void watchTitle(WindowId, bool) override {}
};

} // namespace platform::headless
