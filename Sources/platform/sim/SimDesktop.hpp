// A simulated desktop with virtual time: every platform service the tracker uses, scripted by
// tests. Single-threaded except postToMainThread, which may be called from any thread.
#pragma once

#include "Platform.hpp"
#include "common/IdleClock.hpp"
#include "common/TimerQueue.hpp"
#include "posix/PosixStreams.hpp"
#include "posix/PostedWork.hpp"

#include <deque>
#include <functional>
#include <map>
#include <set>

namespace platform::sim {

struct Node;
using NodePtr = std::shared_ptr<Node>;

// A simulated attribute value; elements are nodes, turned into fresh handles on every read
// as a real platform would.
using Value =
    std::variant<platform::OtherValue, NodePtr, std::string, std::vector<NodePtr>, double, bool>;

// One accessibility element: an application, a window, or a control inside a window.
struct Node {
    std::string label; // names the element in the call record
    std::map<std::string, Value, std::less<>> attributes;
    std::set<std::string, std::less<>> failingAttributes;   // reads that time out
    std::set<std::string, std::less<>> valuelessAttributes; // success without a value
    std::optional<std::string> windowId{};                  // a window's, as the desktop's
};

struct App {
    platform::ProcessId pid;
    std::optional<std::string> bundleId;
    std::optional<std::string> name;
    NodePtr element;
    std::optional<std::string> executable{};
    // Observer creations answered with "cannot complete" (a timeout), as by an application
    // that is still launching.
    int refusedRegistrations = 0;

    [[nodiscard]] platform::RunningApplication running() const {
        return {pid, bundleId, name, executable};
    }
};

class SimDesktop final : public platform::Accessibility,
                         public platform::Workspace,
                         public platform::MainLoop,
                         public platform::ScriptService,
                         public platform::TabReader,
                         public platform::Presence,
                         public platform::StandardStreams {
public:
    // With passthrough, lines go to the real standard output and error as well.
    explicit SimDesktop(bool passthrough = false);
    ~SimDesktop() override;

    // With readsTabs, the desktop reads browser tabs itself, as Linux desktops do.
    platform::Platform platform() {
        return {*this,
                *this,
                *this,
                *this,
                *this,
                readsTabs ? this : nullptr,
                tellsPresence ? this : nullptr};
    }

    // Scripting the desktop
    App& addApp(platform::ProcessId pid, std::optional<std::string> bundleId,
                std::optional<std::string> name);
    NodePtr addWindow(App& app, std::optional<std::string> title);
    NodePtr addChild(const NodePtr& parent, std::string label);

    // Makes the app frontmost and delivers the activation notification.
    void activate(App& app);
    // Delivers an activation notification that names no usable application.
    void activateWithoutApplication();
    // Changes the frontmost application without any notification.
    void setFrontmost(App* app);
    // Focuses the window (or none) and posts AXFocusedWindowChanged, then, if asked,
    // AXMainWindowChanged, on the app element.
    void focusWindow(App& app, const NodePtr& window, bool alsoMainWindowChanged = true);
    // Changes the title and posts AXTitleChanged on the window.
    void retitle(const NodePtr& window, std::optional<Value> title);
    // Delivers a notification from an element to every observer registered for it whose
    // run-loop source is in the main loop.
    void post(const NodePtr& element, std::string_view notification);
    // Each delivery above is followed by the work it posted, as a main loop would run it once
    // the delivery returns; a delivery made inside a platform call (by a fake below) is not.

    bool trusted = true;
    bool failObserverCreation = false;

    // Script behaviour by bundle identifier; a browser without an entry answers "".
    std::map<std::string, std::function<platform::ScriptOutcome()>> scriptAnswers;
    std::set<std::string> scriptCreationFails;
    std::vector<std::string> createdScriptSources;
    int scriptRuns = 0;

    // Tab reading by bundle identifier, where the desktop reads tabs itself; a browser without
    // an entry has no tree to read.
    bool readsTabs = false;
    std::map<std::string, platform::TabRead> tabs;
    int tabReads = 0;
    std::optional<std::string> lastTabWindowTitle; // the title the tracker passed last
    // Runs inside each tab read, as a desktop that delivers events during a call would.
    std::function<void()> duringTabRead;

    // Presence, as a desktop that tells how long ago input came and sends an event when it
    // comes again (common/IdleClock).
    bool tellsPresence = true; // offers platform::Presence at all
    bool tellsIdle = true;
    bool tellsLock = true;
    // The lock state as the desktop knows it; absent until known.
    std::optional<bool> locked = false;
    // Input from the user now.
    void input();
    // Input that the desktop's return event misses (keys under secure input, input to an
    // elevated window): only its age tells it.
    void inputUnseen();
    // Whether the desktop's return event is asked for (as Windows' raw input): only while idle.
    bool listeningForReturn = false;
    // The idle watch finds out it cannot tell after all (the compositor did not answer).
    void idleTurnsOutUnknown();
    // Locks or unlocks the session and tells the watcher; absent: the lock's service turned
    // out not to answer.
    void setLocked(std::optional<bool> value);

    // Virtual time
    void advance(double seconds);
    [[nodiscard]] std::size_t liveTimers(double interval) const;
    // Seconds until the next timer is due; absent when none is live.
    [[nodiscard]] std::optional<double> nextTimerIn();
    // Runs work posted to the main thread.
    void runPosted();
    // Steps that run() performs before it waits for posted work (process-level scenarios).
    std::vector<std::function<void()>> onRun;

    // What the probe did
    std::vector<std::string> out; // standard output lines, without their line feed
    std::string err;              // standard error, as written
    std::vector<std::string> calls;
    [[nodiscard]] std::size_t callCount(std::string_view prefix) const;
    [[nodiscard]] std::size_t liveObservers() const { return observers_.size(); }

    // platform::Accessibility
    bool isProcessTrustedWithOptions(bool prompt) override;
    bool isProcessTrusted() override;
    platform::ElementRef createApplication(platform::ProcessId pid) override;
    platform::ElementRef createSystemWide() override;
    bool isSameElement(const platform::Element& a, const platform::Element& b) override;
    platform::AxResult setMessagingTimeout(const platform::Element& element,
                                           float seconds) override;
    // The title as a read of AXTitle (in the call record), and the node's window id.
    platform::WindowFacts windowFacts(const platform::Element& window) override;
    platform::AttributeRead copyAttributeValue(const platform::Element& element,
                                               std::string_view attribute) override;
    platform::ObserverCreation createObserver(platform::ProcessId pid,
                                              platform::ObserverCallback callback) override;
    platform::AxResult addNotification(platform::Observer& observer,
                                       const platform::Element& element,
                                       std::string_view notification) override;
    platform::AxResult removeNotification(platform::Observer& observer,
                                          const platform::Element& element,
                                          std::string_view notification) override;
    void addRunLoopSource(platform::Observer& observer) override;
    void removeRunLoopSource(platform::Observer& observer) override;

    // platform::Workspace
    std::optional<platform::RunningApplication> frontmostApplication() override;
    void addActivationObserver(ActivationHandler handler) override;

    // platform::MainLoop
    std::unique_ptr<platform::Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                            std::function<void()> tick) override;
    void postToMainThread(std::function<void()> work) override;
    void run() override;
    double now() override { return now_; }

    // platform::ScriptService
    std::unique_ptr<platform::Script> create(std::string_view source) override;

    // platform::TabReader
    platform::TabRead activeTab(const platform::RunningApplication& application,
                                const std::optional<std::string>& windowTitle) override;

    // platform::Presence
    bool watchIdle(double thresholdSeconds, IdleHandler handler) override;
    bool watchLock(LockHandler handler) override;

    // platform::StandardStreams
    void writeLine(std::string_view line, platform::LineKind kind) override;
    void finishWriting(std::chrono::milliseconds bound) override;
    void writeError(std::string_view text) override;

    struct ObserverState;

private:
    friend struct ObserverState;

    void deliverActivation(const std::optional<platform::RunningApplication>& app);
    // The virtual clock as the timer queue reads it.
    [[nodiscard]] platform::TimerQueue::Clock::time_point virtualNow() const;

    std::optional<platform::PosixStreams> passthrough_;
    double now_ = 1718000000.0;
    std::deque<App> apps_;
    NodePtr systemWide_;
    App* frontmost_ = nullptr;
    std::vector<ActivationHandler> activationHandlers_;
    std::vector<ObserverState*> observers_;
    int nextObserverId_ = 1;
    platform::TimerQueue timers_{[this] { return virtualNow(); }};
    platform::PostedWork posted_;
    bool runningPosted_ = false;
    double lastInput_ = now_;
    std::unique_ptr<platform::IdleClock> idleClock_;
    IdleHandler idleHandler_;
    LockHandler lockHandler_;
};

} // namespace platform::sim
