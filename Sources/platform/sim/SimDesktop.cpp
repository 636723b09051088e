#include "SimDesktop.hpp"

#include "AccessibilityNames.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace platform::sim {
namespace {

// A handle to a node, as the platform hands out a new element reference per request.
struct SimElement final : platform::Element {
    explicit SimElement(NodePtr node) : node(std::move(node)) {}
    NodePtr node;
};

const NodePtr& nodeOf(const platform::Element& element) {
    return static_cast<const SimElement&>(element).node;
}

platform::ElementRef handle(const NodePtr& node) {
    return std::make_shared<SimElement>(node);
}

platform::AttributeValue toAttribute(const Value& value) {
    return std::visit(
        [](const auto& v) -> platform::AttributeValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, NodePtr>) {
                return handle(v);
            } else if constexpr (std::is_same_v<T, std::vector<NodePtr>>) {
                std::vector<platform::ElementRef> list;
                list.reserve(v.size());
                for (const NodePtr& node : v) {
                    list.push_back(handle(node));
                }
                return list;
            } else {
                return v;
            }
        },
        value);
}

std::string bundleIdInScript(std::string_view source) {
    constexpr std::string_view marker = "tell application id \"";
    const auto start = source.find(marker);
    if (start == std::string_view::npos) {
        return {};
    }
    const auto idStart = start + marker.size();
    const auto end = source.find('"', idStart);
    return std::string(source.substr(idStart, end - idStart));
}

} // namespace

struct SimDesktop::ObserverState final : platform::Observer {
    struct Registration {
        NodePtr node;
        std::string notification;
    };

    ObserverState(SimDesktop& desktop, int id, platform::ProcessId pid,
                  platform::ObserverCallback callback)
        : desktop(desktop), id(id), pid(pid), callback(std::move(callback)) {
        desktop.observers_.push_back(this);
    }
    ~ObserverState() override {
        std::erase(desktop.observers_, this);
        desktop.calls.push_back("releaseObserver #" + std::to_string(id));
    }

    SimDesktop& desktop;
    int id;
    platform::ProcessId pid;
    platform::ObserverCallback callback;
    bool sourceAdded = false;
    std::vector<Registration> registrations;
};

namespace {

using Clock = platform::TimerQueue::Clock;

// Virtual wall-clock seconds as a point on the timer queue's clock, and back.
Clock::time_point toClock(double seconds) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

double toSeconds(Clock::time_point point) {
    return std::chrono::duration<double>(point.time_since_epoch()).count();
}

struct SimScript final : platform::Script {
    SimScript(SimDesktop& desktop, std::string bundleId)
        : desktop(desktop), bundleId(std::move(bundleId)) {}

    platform::ScriptOutcome execute() override {
        ++desktop.scriptRuns;
        const auto answer = desktop.scriptAnswers.find(bundleId);
        if (answer == desktop.scriptAnswers.end()) {
            return {std::nullopt, std::string()};
        }
        return answer->second();
    }

    SimDesktop& desktop;
    std::string bundleId;
};

} // namespace

SimDesktop::SimDesktop(bool passthrough) {
    if (passthrough) {
        passthrough_.emplace();
    }
}

SimDesktop::~SimDesktop() = default;

// Scripting the desktop

App& SimDesktop::addApp(platform::ProcessId pid, std::optional<std::string> bundleId,
                        std::optional<std::string> name) {
    auto element = std::make_shared<Node>();
    element->label = "app:" + std::to_string(pid);
    element->attributes[std::string(platform::ax::role)] = std::string("AXApplication");
    return apps_.emplace_back(App{pid, std::move(bundleId), std::move(name), element});
}

NodePtr SimDesktop::addWindow(App& app, std::optional<std::string> title) {
    auto window = std::make_shared<Node>();
    window->label = "window:" + title.value_or("(untitled)");
    window->attributes[std::string(platform::ax::role)] = std::string("AXWindow");
    if (title) {
        window->attributes[std::string(platform::ax::title)] = *title;
    }
    (void)app;
    return window;
}

NodePtr SimDesktop::addChild(const NodePtr& parent, std::string label) {
    auto child = std::make_shared<Node>();
    child->label = std::move(label);
    auto& children = parent->attributes[std::string(platform::ax::children)];
    if (!std::holds_alternative<std::vector<NodePtr>>(children)) {
        children = std::vector<NodePtr>();
    }
    std::get<std::vector<NodePtr>>(children).push_back(child);
    return child;
}

void SimDesktop::activate(App& app) {
    frontmost_ = &app;
    deliverActivation(app.running());
    runPosted();
}

void SimDesktop::activateWithoutApplication() {
    deliverActivation(std::nullopt);
    runPosted();
}

void SimDesktop::setFrontmost(App* app) {
    frontmost_ = app;
}

void SimDesktop::focusWindow(App& app, const NodePtr& window, bool alsoMainWindowChanged) {
    if (window) {
        app.element->attributes[std::string(platform::ax::focusedWindow)] = window;
    } else {
        app.element->attributes.erase(std::string(platform::ax::focusedWindow));
    }
    post(app.element, platform::ax::focusedWindowChanged);
    if (alsoMainWindowChanged) {
        post(app.element, platform::ax::mainWindowChanged);
    }
}

void SimDesktop::retitle(const NodePtr& window, std::optional<Value> title) {
    if (title) {
        window->attributes[std::string(platform::ax::title)] = *title;
    } else {
        window->attributes.erase(std::string(platform::ax::title));
    }
    post(window, platform::ax::titleChanged);
}

void SimDesktop::post(const NodePtr& element, std::string_view notification) {
    std::vector<int> deliveries; // observer ids
    for (const ObserverState* observer : observers_) {
        if (!observer->sourceAdded) {
            continue;
        }
        for (const auto& registration : observer->registrations) {
            if (registration.node == element && registration.notification == notification) {
                deliveries.push_back(observer->id);
            }
        }
    }
    for (const int observerId : deliveries) {
        // An earlier callback of this round may have released or detached the observer.
        const auto it = std::ranges::find_if(
            observers_, [&](const ObserverState* o) { return o->id == observerId; });
        if (it == observers_.end() || !(*it)->sourceAdded) {
            continue;
        }
        ObserverState& observer = **it;
        const auto callback = observer.callback; // the observer may go during the call
        callback(observer, SimElement(element), notification);
    }
    runPosted();
}

void SimDesktop::deliverActivation(const std::optional<platform::RunningApplication>& app) {
    const auto handlers = activationHandlers_;
    for (const auto& handler : handlers) {
        handler(app);
    }
}

// Virtual time

Clock::time_point SimDesktop::virtualNow() const {
    return toClock(now_);
}

void SimDesktop::advance(double seconds) {
    const double target = now_ + seconds;
    while (true) {
        const auto due = timers_.nextDue();
        if (!due || *due > toClock(target)) {
            break;
        }
        now_ = toSeconds(*due);
        // Seconds as a double may fall a tick short of the due time: the timer must run.
        while (toClock(now_) < *due) {
            now_ = std::nextafter(now_, target + 1.0);
        }
        timers_.runDue();
        runPosted();
    }
    now_ = target;
}

std::optional<double> SimDesktop::nextTimerIn() {
    const auto due = timers_.nextDue();
    if (!due) {
        return std::nullopt;
    }
    return toSeconds(*due) - now_;
}

std::size_t SimDesktop::liveTimers(double interval) const {
    return timers_.countLive(interval);
}

void SimDesktop::runPosted() {
    if (runningPosted_) {
        return; // inside posted work already: the outer run takes what is posted now
    }
    runningPosted_ = true;
    while (posted_.runOne()) {
    }
    runningPosted_ = false;
}

std::size_t SimDesktop::callCount(std::string_view prefix) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(calls, [&](const std::string& c) { return c.starts_with(prefix); }));
}

// platform::Accessibility

bool SimDesktop::isProcessTrustedWithOptions(bool prompt) {
    calls.push_back(prompt ? "trustCheck prompt" : "trustCheck");
    return trusted;
}

bool SimDesktop::isProcessTrusted() {
    calls.emplace_back("trustCheck silent");
    return trusted;
}

platform::ElementRef SimDesktop::createApplication(platform::ProcessId pid) {
    calls.push_back("createApplication " + std::to_string(pid));
    for (const App& app : apps_) {
        if (app.pid == pid) {
            return handle(app.element);
        }
    }
    auto stray = std::make_shared<Node>();
    stray->label = "app:" + std::to_string(pid);
    return handle(stray);
}

platform::ElementRef SimDesktop::createSystemWide() {
    calls.emplace_back("createSystemWide");
    if (!systemWide_) {
        systemWide_ = std::make_shared<Node>();
        systemWide_->label = "systemWide";
    }
    return handle(systemWide_);
}

bool SimDesktop::isSameElement(const platform::Element& a, const platform::Element& b) {
    return nodeOf(a) == nodeOf(b);
}

platform::AxResult SimDesktop::setMessagingTimeout(const platform::Element& element,
                                                   float seconds) {
    calls.push_back("setMessagingTimeout " + nodeOf(element)->label + " " +
                    std::to_string(seconds).substr(0, 3));
    return platform::AxResult::success;
}

platform::AttributeRead SimDesktop::copyAttributeValue(const platform::Element& element,
                                                       std::string_view attribute) {
    const NodePtr& node = nodeOf(element);
    calls.push_back("read " + node->label + " " + std::string(attribute));
    if (!trusted) {
        return {platform::AxResult::notTrusted, std::nullopt};
    }
    if (node->failingAttributes.contains(attribute)) {
        return {platform::AxResult::timedOut, std::nullopt};
    }
    if (node->valuelessAttributes.contains(attribute)) {
        return {platform::AxResult::success, std::nullopt};
    }
    const auto found = node->attributes.find(attribute);
    if (found == node->attributes.end()) {
        return {platform::AxResult::noValue, std::nullopt};
    }
    return {platform::AxResult::success, toAttribute(found->second)};
}

platform::WindowFacts SimDesktop::windowFacts(const platform::Element& window) {
    auto title = platform::nonEmptyText(copyAttributeValue(window, platform::ax::title));
    if (!trusted) {
        return {};
    }
    return {std::move(title), nodeOf(window)->windowId};
}

platform::ObserverCreation SimDesktop::createObserver(platform::ProcessId pid,
                                                      platform::ObserverCallback callback) {
    if (failObserverCreation) {
        calls.push_back("createObserver " + std::to_string(pid) + " failed");
        return {platform::AxResult::failure, nullptr};
    }
    for (App& app : apps_) {
        if (app.pid == pid && app.refusedRegistrations > 0) {
            --app.refusedRegistrations;
            calls.push_back("createObserver " + std::to_string(pid) + " cannot complete");
            return {platform::AxResult::timedOut, nullptr};
        }
    }
    const int id = nextObserverId_++;
    calls.push_back("createObserver " + std::to_string(pid) + " #" + std::to_string(id));
    return {platform::AxResult::success,
            std::make_unique<ObserverState>(*this, id, pid, std::move(callback))};
}

platform::AxResult SimDesktop::addNotification(platform::Observer& observer,
                                               const platform::Element& element,
                                               std::string_view notification) {
    auto& state = static_cast<ObserverState&>(observer);
    const NodePtr& node = nodeOf(element);
    calls.push_back("add #" + std::to_string(state.id) + " " + node->label + " " +
                    std::string(notification));
    state.registrations.push_back({node, std::string(notification)});
    return platform::AxResult::success;
}

platform::AxResult SimDesktop::removeNotification(platform::Observer& observer,
                                                  const platform::Element& element,
                                                  std::string_view notification) {
    auto& state = static_cast<ObserverState&>(observer);
    const NodePtr& node = nodeOf(element);
    calls.push_back("remove #" + std::to_string(state.id) + " " + node->label + " " +
                    std::string(notification));
    const auto removed = std::erase_if(state.registrations, [&](const auto& r) {
        return r.node == node && r.notification == notification;
    });
    return removed > 0 ? platform::AxResult::success : platform::AxResult::failure;
}

void SimDesktop::addRunLoopSource(platform::Observer& observer) {
    auto& state = static_cast<ObserverState&>(observer);
    calls.push_back("addSource #" + std::to_string(state.id));
    state.sourceAdded = true;
}

void SimDesktop::removeRunLoopSource(platform::Observer& observer) {
    auto& state = static_cast<ObserverState&>(observer);
    calls.push_back("removeSource #" + std::to_string(state.id));
    state.sourceAdded = false;
}

// platform::Workspace

std::optional<platform::RunningApplication> SimDesktop::frontmostApplication() {
    if (frontmost_ == nullptr) {
        return std::nullopt;
    }
    return frontmost_->running();
}

void SimDesktop::addActivationObserver(ActivationHandler handler) {
    calls.emplace_back("addActivationObserver");
    activationHandlers_.push_back(std::move(handler));
}

// platform::MainLoop

std::unique_ptr<platform::Timer> SimDesktop::scheduleRepeatingTimer(double intervalSeconds,
                                                                    std::function<void()> tick) {
    return timers_.schedule(intervalSeconds, std::move(tick));
}

void SimDesktop::postToMainThread(std::function<void()> work) {
    posted_.post(std::move(work));
}

void SimDesktop::run() {
    for (const auto& step : onRun) {
        step();
    }
    while (true) {
        runPosted();
        pollfd wake{posted_.wakeFd(), POLLIN, 0};
        (void)::poll(&wake, 1, -1);
        posted_.clearWakeFd();
    }
}

// platform::TabReader

platform::TabRead SimDesktop::activeTab(const platform::RunningApplication& application,
                                        const std::optional<std::string>& windowTitle) {
    ++tabReads;
    lastTabWindowTitle = windowTitle;
    calls.push_back("activeTab " + application.bundleIdentifier.value_or(""));
    if (duringTabRead) {
        duringTabRead();
    }
    const auto found = tabs.find(application.bundleIdentifier.value_or(""));
    if (found == tabs.end()) {
        platform::TabRead unavailable;
        unavailable.treeUnavailable = true;
        return unavailable;
    }
    return found->second;
}

// platform::Presence

void SimDesktop::input() {
    lastInput_ = now_;
    if (idleClock_) {
        idleClock_->inputCame();
    }
    runPosted();
}

void SimDesktop::inputUnseen() {
    lastInput_ = now_;
}

void SimDesktop::setLocked(std::optional<bool> value) {
    locked = value;
    if (lockHandler_) {
        lockHandler_(value);
    }
    runPosted();
}

bool SimDesktop::watchIdle(double thresholdSeconds, IdleHandler handler) {
    calls.push_back("watchIdle " + std::to_string(thresholdSeconds));
    if (!tellsIdle) {
        return false;
    }
    idleHandler_ = handler;
    idleClock_ = std::make_unique<platform::IdleClock>(
        *this, thresholdSeconds, [this] { return now_ - lastInput_; }, std::move(handler),
        [this](bool listen) { listeningForReturn = listen; });
    idleClock_->start();
    return true;
}

void SimDesktop::idleTurnsOutUnknown() {
    idleClock_.reset();
    if (idleHandler_) {
        idleHandler_(std::nullopt, now_);
    }
    runPosted();
}

bool SimDesktop::watchLock(LockHandler handler) {
    if (!tellsLock) {
        return false;
    }
    lockHandler_ = std::move(handler);
    if (locked) {
        lockHandler_(*locked);
    }
    return true;
}

// platform::ScriptService

std::unique_ptr<platform::Script> SimDesktop::create(std::string_view source) {
    std::string bundleId = bundleIdInScript(source);
    if (scriptCreationFails.contains(bundleId)) {
        return nullptr;
    }
    createdScriptSources.emplace_back(source);
    return std::make_unique<SimScript>(*this, std::move(bundleId));
}

// platform::StandardStreams

void SimDesktop::writeLine(std::string_view line, platform::LineKind kind) {
    out.emplace_back(line);
    if (passthrough_) {
        passthrough_->writeLine(line, kind);
    }
}

void SimDesktop::finishWriting(std::chrono::milliseconds bound) {
    if (passthrough_) {
        passthrough_->finishWriting(bound);
    }
}

void SimDesktop::writeError(std::string_view text) {
    err += text;
    if (passthrough_) {
        passthrough_->writeError(text);
    }
}

} // namespace platform::sim
