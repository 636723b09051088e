// The macOS desktop: the Accessibility API, NSWorkspace, NSAppleScript and the main run loop.
// Plain C++ here; the Objective-C lives in the .mm files.
#pragma once

#include "AccessibilityNames.hpp"
#include "CFHolder.hpp"
#include "Platform.hpp"
#include "common/IdleClock.hpp"
#include "posix/PosixStreams.hpp"

#include <memory>

namespace platform::macos {

class MacAccessibility final : public Accessibility {
public:
    bool isProcessTrustedWithOptions(bool prompt) override;
    bool isProcessTrusted() override;
    ElementRef createApplication(ProcessId pid) override;
    ElementRef createSystemWide() override;
    bool isSameElement(const Element& a, const Element& b) override;
    AxResult setMessagingTimeout(const Element& element, float seconds) override;
    AttributeRead copyAttributeValue(const Element& element, std::string_view attribute) override;
    // The title alone: the public accessibility API gives a window no stable id.
    WindowFacts windowFacts(const Element& window) override {
        return {nonEmptyText(copyAttributeValue(window, ax::title)), std::nullopt};
    }
    ObserverCreation createObserver(ProcessId pid, ObserverCallback callback) override;
    AxResult addNotification(Observer& observer, const Element& element,
                             std::string_view notification) override;
    AxResult removeNotification(Observer& observer, const Element& element,
                                std::string_view notification) override;
    void addRunLoopSource(Observer& observer) override;
    void removeRunLoopSource(Observer& observer) override;
};

class MacWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
    void addActivationObserver(ActivationHandler handler) override;
};

class MacMainLoop final : public MainLoop {
public:
    std::unique_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                  std::function<void()> tick) override;
    void postToMainThread(std::function<void()> work) override;
    void run() override;
    double now() override;
};

class MacScriptService final : public ScriptService {
public:
    std::unique_ptr<Script> create(std::string_view source) override;
};

// Idleness and the screen lock (MacPresence.mm).
class MacPresence final : public Presence {
public:
    explicit MacPresence(MainLoop& loop);
    ~MacPresence() override;
    MacPresence(const MacPresence&) = delete;
    MacPresence& operator=(const MacPresence&) = delete;

    bool watchIdle(double thresholdSeconds, IdleHandler handler) override;
    bool watchLock(LockHandler handler) override;

    // From the event tap, on the main run loop.
    void inputCame();
    void tapDisabled();

private:
    void listenForInput(bool listen);

    MainLoop& loop_;
    std::unique_ptr<IdleClock> idleClock_;
    CFHolder<CFMachPortRef> tap_;
    CFHolder<CFRunLoopSourceRef> tapSource_;
    LockHandler lockHandler_;
};

class MacDesktop final : public Desktop {
public:
    Platform platform() override {
        return {accessibility_, workspace_, mainLoop_, scripts_, streams_, nullptr, &presence_};
    }

private:
    MacAccessibility accessibility_;
    MacWorkspace workspace_;
    MacMainLoop mainLoop_;
    MacScriptService scripts_;
    PosixStreams streams_; // write(2) for standard error: no exception on a closed pipe
    MacPresence presence_{mainLoop_};
};

} // namespace platform::macos
