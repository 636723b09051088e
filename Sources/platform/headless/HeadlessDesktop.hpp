// A desktop with no applications: no frontmost application ever, the permission held, no
// scripts. The probe runs on it where no native backend is built.
#pragma once

#include "Platform.hpp"
#include "posix/PosixStreams.hpp"
#include "posix/PostedWork.hpp"
#include "posix/TimerQueue.hpp"

namespace platform {

class HeadlessDesktop final : public Accessibility,
                              public Workspace,
                              public MainLoop,
                              public ScriptService {
public:
    Platform platform() { return {*this, *this, *this, *this, streams_}; }

    bool isProcessTrustedWithOptions(bool) override { return true; }
    bool isProcessTrusted() override { return true; }
    ElementRef createApplication(ProcessId) override { return nullptr; }
    AxResult setMessagingTimeout(const Element&, float) override { return AxResult::failure; }
    AttributeRead copyAttributeValue(const Element&, std::string_view) override {
        return {AxResult::failure, std::nullopt};
    }
    ObserverCreation createObserver(ProcessId, ObserverCallback) override {
        return {AxResult::failure, nullptr};
    }
    AxResult addNotification(Observer&, const Element&, std::string_view) override {
        return AxResult::failure;
    }
    AxResult removeNotification(Observer&, const Element&, std::string_view) override {
        return AxResult::failure;
    }
    void addRunLoopSource(Observer&) override {}
    void removeRunLoopSource(Observer&) override {}

    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    void addActivationObserver(ActivationHandler) override {}

    std::unique_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                  std::function<void()> tick) override;
    void postToMainThread(std::function<void()> work) override;
    void run() override;
    double now() override;

    std::unique_ptr<Script> create(std::string_view) override { return nullptr; }

private:
    PosixStreams streams_;
    PostedWork posted_;
    TimerQueue timers_;
};

} // namespace platform
