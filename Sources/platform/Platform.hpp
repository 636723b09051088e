// The boundary between the tracker and the desktop. The tracker calls the desktop only through
// these interfaces; macos/ and sim/ implement them directly, every other desktop through the
// shared layer in desktop/ on top of its window source. Desktops report upward only through
// the callbacks the tracker registered.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using ProcessId = std::int32_t;

// Accessibility

// The outcome of an accessibility request, translated from the platform's own codes.
enum class AxResult {
    success,
    failure,
    timedOut, // the messaging timeout expired
    noValue,
    unsupported,    // attribute or notification not supported by the element
    invalidElement, // the element is gone
    notTrusted,     // the process lacks the accessibility permission
};

// An accessibility element (an application, a window, a control). Holding the pointer keeps
// the platform object alive; the last holder releases it.
class Element {
public:
    virtual ~Element() = default;
};
using ElementRef = std::shared_ptr<const Element>;

// An attribute value of a type the probe does not read.
struct OtherValue {};

using AttributeValue =
    std::variant<OtherValue, ElementRef, std::string, std::vector<ElementRef>, double, bool>;

struct AttributeRead {
    AxResult result = AxResult::failure;
    std::optional<AttributeValue> value; // success without a value is possible
};

// The text of a successful read; none for a failure, another type or an empty text.
inline std::optional<std::string> nonEmptyText(AttributeRead read) {
    if (read.result != AxResult::success || !read.value) {
        return std::nullopt;
    }
    auto* text = std::get_if<std::string>(&*read.value);
    if (text == nullptr || text->empty()) {
        return std::nullopt;
    }
    return std::move(*text);
}

// What the focus line tells of a window, read in one call.
struct WindowFacts {
    std::optional<std::string> title{};    // absent when it has none, or an empty one
    std::optional<std::string> windowId{}; // the desktop's stable id; absent where it gives none
};

// The element type test: is the value an accessibility element?
inline const ElementRef* asElement(const std::optional<AttributeValue>& value) {
    return value ? std::get_if<ElementRef>(&*value) : nullptr;
}

// Delivers the notifications registered on it; owned by whoever created it.
class Observer {
public:
    virtual ~Observer() = default;
};

// Runs on the main thread for each notification registered on the observer.
using ObserverCallback =
    std::function<void(Observer& observer, const Element& element, std::string_view notification)>;

struct ObserverCreation {
    AxResult result = AxResult::failure;
    std::unique_ptr<Observer> observer;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // With prompt, the system may ask the user for the permission; the answer is not delayed.
    virtual bool isProcessTrustedWithOptions(bool prompt) = 0;
    virtual bool isProcessTrusted() = 0;
    virtual ElementRef createApplication(ProcessId pid) = 0;
    // The element that stands for the whole system: a messaging timeout set on it is the
    // default of every element of the process. Null where the desktop has none.
    virtual ElementRef createSystemWide() = 0;
    // Whether two elements stand for the same object (two reads of one window's element).
    [[nodiscard]] virtual bool isSameElement(const Element& a, const Element& b) = 0;
    virtual AxResult setMessagingTimeout(const Element& element, float seconds) = 0;
    virtual AttributeRead copyAttributeValue(const Element& element,
                                             std::string_view attribute) = 0;
    // The facts of a window element (the focused window) for the focus line; nothing when it
    // cannot be read.
    virtual WindowFacts windowFacts(const Element& window) = 0;
    virtual ObserverCreation createObserver(ProcessId pid, ObserverCallback callback) = 0;
    virtual AxResult addNotification(Observer& observer, const Element& element,
                                     std::string_view notification) = 0;
    virtual AxResult removeNotification(Observer& observer, const Element& element,
                                        std::string_view notification) = 0;
    // The observer's run-loop source, added to or removed from the main run loop's default
    // mode. Callbacks arrive only while it is added.
    virtual void addRunLoopSource(Observer& observer) = 0;
    virtual void removeRunLoopSource(Observer& observer) = 0;
};

// Workspace

struct RunningApplication {
    // 0 where the desktop does not say (the foreign-toplevel protocol, an X window without a
    // pid): the focus line then carries no pid.
    ProcessId processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    // The program's file, where the desktop's identifier is something else (on Windows a
    // packaged application is known by its user-model id, which names no browser).
    std::optional<std::string> executable{};

    // What a browser catalogue knows the application by: its program where the desktop names
    // one, else its identifier.
    [[nodiscard]] const std::optional<std::string>& catalogueId() const {
        return executable ? executable : bundleIdentifier;
    }
};

class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // The handler runs on the main thread for every application activation, for the life of
    // the process. Its argument is absent when the notification names no usable application.
    using ActivationHandler = std::function<void(std::optional<RunningApplication>)>;
    virtual void addActivationObserver(ActivationHandler handler) = 0;
};

// Main loop, timers, clock

// A repeating timer on the main loop. Destroying it invalidates it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
};

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Fires every interval on the main thread until invalidated; the first tick comes one
    // interval after scheduling.
    virtual std::unique_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                          std::function<void()> tick) = 0;
    // Runs work on the main thread soon. The only call that is safe from any thread.
    virtual void postToMainThread(std::function<void()> work) = 0;
    // Runs the main loop; returns only if the loop ends.
    virtual void run() = 0;
    // The wall clock, in seconds since the Unix epoch.
    virtual double now() = 0;
    // When the system started, on the same clock: no one has been idle for longer. The epoch
    // where the system does not tell it.
    virtual double bootTime() { return 0.0; }
};

// AppleScript

struct ScriptError {
    // The error number, when the error information holds one as a number.
    std::optional<double> number;
};

struct ScriptOutcome {
    std::optional<ScriptError> error; // present when the run failed
    std::optional<std::string> text;  // the result's text value, if it has one
};

class Script {
public:
    virtual ~Script() = default;
    // Synchronous; may be run any number of times.
    virtual ScriptOutcome execute() = 0;
};

class ScriptService {
public:
    virtual ~ScriptService() = default;
    // A script object for the source, or null when none can be made.
    virtual std::unique_ptr<Script> create(std::string_view source) = 0;
};

// Browser tabs from the accessibility tree

// Where browsers answer no AppleScript (Linux), a desktop may read the active tab from the
// browser's accessibility tree instead. Such a desktop reads tabs through this and nothing
// else; its browsers are the catalogue of accessible browsers, not the AppleScript one.
struct TabRead {
    std::optional<std::string> url;
    std::optional<std::string> pageTitle;
    std::optional<bool> isPrivate;
    // The browser offers no tree to read (the desktop's accessibility is off, or the browser
    // ignores it): the tab stays unknown until that changes.
    bool treeUnavailable = false;
    // The browser did not answer in time (busy, stopped): the tab, and whether the window is
    // private, are unknown this time.
    bool timedOut = false;
};

class TabReader {
public:
    virtual ~TabReader() = default;
    // The active tab of the application's focused window, known by its title. Synchronous and
    // bounded in time like a tab script (2 s); everything absent when it cannot be read.
    virtual TabRead activeTab(const RunningApplication& application,
                              const std::optional<std::string>& windowTitle) = 0;
    // No read has come for a while: lets go of what is kept for the next one (a connection).
    virtual void rest() {}
};

// Standard streams

// Every line is a full state of its kind, so a stalled reader may miss states it has not read
// yet: the oldest waiting focus lines when too many wait, and of the status, idle and lock lines
// all but the newest waiting one of each kind. The first status line is always written.
enum class LineKind { status, focus, idle, lock };

class StandardStreams {
public:
    virtual ~StandardStreams() = default;
    // The line and one line feed, on standard output. Never blocks on a slow reader.
    virtual void writeLine(std::string_view line, LineKind kind) = 0;
    // Any thread: waits until every line handed over so far has left, or the bound has passed.
    // A line that has begun is never cut by the wait itself.
    virtual void finishWriting(std::chrono::milliseconds bound) = 0;
    // The bytes in one write to standard error; the outcome is ignored.
    virtual void writeError(std::string_view text) = 0;
};

// Presence: whether anyone uses the machine, and whether the session is locked

class Presence {
public:
    virtual ~Presence() = default;

    // On the main thread: idle is true once no input has come for the threshold, false when
    // input comes again; since is the wall-clock moment (seconds since the Unix epoch) input
    // stopped or came back. Absent: the desktop found out later that it cannot tell after all
    // (its compositor offers no way, refused or did not answer); said once, and nothing follows.
    using IdleHandler = std::function<void(std::optional<bool> idle, double since)>;
    // Starts watching for idleness of at least thresholdSeconds. The first call of the handler
    // tells the state at the start; it may come before this returns. False when the desktop
    // cannot tell idleness; the handler is then never called.
    virtual bool watchIdle(double thresholdSeconds, IdleHandler handler) = 0;

    // Absent: the desktop found out later that it cannot tell after all (its service did not
    // answer); said once, and nothing follows.
    using LockHandler = std::function<void(std::optional<bool> locked)>;
    // Starts watching the session's lock; the handler is called with the state once it is known
    // and on every change. False when the desktop cannot tell.
    virtual bool watchLock(LockHandler handler) = 0;
};

// What a desktop hands to the entry function.
struct Platform {
    Accessibility& accessibility;
    Workspace& workspace;
    MainLoop& mainLoop;
    ScriptService& scripts;
    StandardStreams& streams;
    // Present where tabs are read from the accessibility tree instead of by script.
    TabReader* tabs = nullptr;
    // Present where the desktop can tell idleness or the session's lock.
    Presence* presence = nullptr;
};

// A desktop: owns every service it hands out, for the life of the process.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual Platform platform() = 0;
};

} // namespace platform
