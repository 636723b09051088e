#include "IdleNotification.hpp"

#include "DisplayConnect.hpp"
#include "DisplayEvents.hpp"
#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"
#include "posix/Descriptor.hpp"
#include "posix/PollLoop.hpp"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

namespace platform::wayland {
namespace {

struct Globals {
    std::uint32_t notifier = 0; // ext_idle_notifier_v1
    std::uint32_t kdeIdle = 0;  // org_kde_kwin_idle
    std::uint32_t seat = 0;     // the first wl_seat
};

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    const std::string_view offered(interface);
    if (offered == ext_idle_notifier_v1_interface.name) {
        globals.notifier = name;
    } else if (offered == org_kde_kwin_idle_interface.name) {
        globals.kdeIdle = name;
    } else if (offered == wl_seat_interface.name && globals.seat == 0) {
        globals.seat = name;
    }
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void onDone(void* data, wl_callback*, std::uint32_t) {
    static_cast<IdleNotification*>(data)->answered();
}
constexpr wl_callback_listener doneListener{onDone};

void idled(void* data, ext_idle_notification_v1*) {
    static_cast<IdleNotification*>(data)->changed(true);
}
void resumed(void* data, ext_idle_notification_v1*) {
    static_cast<IdleNotification*>(data)->changed(false);
}
constexpr ext_idle_notification_v1_listener notificationListener{idled, resumed};

void kdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<IdleNotification*>(data)->changed(true);
}
void kdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<IdleNotification*>(data)->changed(false);
}
constexpr org_kde_kwin_idle_timeout_listener timeoutListener{kdeIdle, kdeResumed};

void quiet(const char*, va_list) {}

} // namespace

struct IdleNotification::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_callback* question = nullptr; // the round trip being waited for
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* timeout = nullptr;
    Globals globals;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (question != nullptr) {
            wl_callback_destroy(question);
        }
        if (notification != nullptr) {
            ext_idle_notification_v1_destroy(notification);
        }
        if (notifier != nullptr) {
            ext_idle_notifier_v1_destroy(notifier);
        }
        if (timeout != nullptr) {
            org_kde_kwin_idle_timeout_release(timeout);
        }
        if (kdeIdle != nullptr) {
            wl_proxy_destroy(
                reinterpret_cast<wl_proxy*>(kdeIdle)); // the protocol has no destructor
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (display != nullptr) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    // A round trip the compositor answers in turn, after everything asked before it.
    bool ask(IdleNotification& watcher) {
        question = wl_display_sync(display);
        if (question == nullptr) {
            return false;
        }
        wl_callback_add_listener(question, &doneListener, &watcher);
        return wl_display_flush(display) >= 0 || errno == EAGAIN;
    }
};

std::unique_ptr<IdleNotification> IdleNotification::watch(PollLoop& loop, double thresholdSeconds,
                                                          Presence::IdleHandler handler,
                                                          std::chrono::milliseconds answerBound) {
    wl_log_set_handler_client(quiet);
    auto connection = std::make_unique<Connection>();
    connection->display = connectDisplay();
    if (connection->display == nullptr) {
        return nullptr;
    }
    connection->registry = wl_display_get_registry(connection->display);
    if (connection->registry == nullptr) {
        return nullptr;
    }
    wl_registry_add_listener(connection->registry, &registryListener, &connection->globals);
    auto watcher = std::make_unique<IdleNotification>(Token{}, std::move(connection), loop,
                                                      thresholdSeconds, std::move(handler));
    if (!watcher->connection_->ask(*watcher)) {
        return nullptr;
    }
    watcher->deadline_ = std::chrono::steady_clock::now() + answerBound;
    const std::weak_ptr<void> alive = watcher->alive_;
    loop.addSource(
        wl_display_get_fd(watcher->connection_->display),
        [self = watcher.get(), alive] { return !alive.expired() && self->pump(); },
        [self = watcher.get(), alive]() -> std::optional<std::chrono::milliseconds> {
            if (alive.expired() || self->stage_ == Stage::watching || self->stage_ == Stage::over) {
                return std::nullopt;
            }
            return std::chrono::ceil<std::chrono::milliseconds>(self->deadline_ -
                                                                std::chrono::steady_clock::now());
        });
    return watcher;
}

IdleNotification::IdleNotification(Token, std::unique_ptr<Connection> connection, PollLoop& loop,
                                   double thresholdSeconds, Presence::IdleHandler handler)
    : connection_(std::move(connection)), loop_(loop), threshold_(thresholdSeconds),
      handler_(std::move(handler)) {}

IdleNotification::~IdleNotification() {
    if (stage_ != Stage::over) {
        loop_.forgetDescriptor(wl_display_get_fd(connection_->display));
    }
}

// The compositor answered the round trip asked last: first with its globals, then having
// taken the notification's request.
void IdleNotification::answered() {
    Connection& bound = *connection_;
    wl_callback_destroy(bound.question);
    bound.question = nullptr;
    if (stage_ == Stage::confirming) {
        stage_ = Stage::watching;
        // The protocols count the timeout from the notification's creation: active at the start.
        handler_(false, loop_.now());
        return;
    }
    const Globals& globals = bound.globals;
    if (globals.seat == 0 || (globals.notifier == 0 && globals.kdeIdle == 0)) {
        stage_ = Stage::refused;
        return;
    }
    bound.seat = static_cast<wl_seat*>(
        wl_registry_bind(bound.registry, globals.seat, &wl_seat_interface, 1));
    const auto timeoutMs = static_cast<std::uint32_t>(threshold_ * 1000.0);
    if (globals.notifier != 0) {
        bound.notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(bound.registry, globals.notifier, &ext_idle_notifier_v1_interface, 1));
        bound.notification =
            ext_idle_notifier_v1_get_idle_notification(bound.notifier, timeoutMs, bound.seat);
        ext_idle_notification_v1_add_listener(bound.notification, &notificationListener, this);
    } else {
        bound.kdeIdle = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(bound.registry, globals.kdeIdle, &org_kde_kwin_idle_interface, 1));
        bound.timeout = org_kde_kwin_idle_get_idle_timeout(bound.kdeIdle, bound.seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(bound.timeout, &timeoutListener, this);
    }
    // A refusal of the requests shows as a protocol error before this answer.
    stage_ = bound.ask(*this) ? Stage::confirming : Stage::refused;
}

void IdleNotification::changed(bool idle) {
    if (stage_ != Stage::watching || idle == idle_) {
        return;
    }
    idle_ = idle;
    // The protocols tell no moment: idle began a threshold ago, input came back now.
    handler_(idle, loop_.now() - (idle ? threshold_ : 0.0));
}

// What arrived, read without waiting. A connection the compositor closed after the watch
// began (it went) leaves the loop: the window source says what became of the desktop. Before
// that, a compositor that offers neither protocol, refuses, goes or does not answer in time
// cannot tell idleness, and the handler hears so once.
bool IdleNotification::pump() {
    if (stage_ == Stage::over) {
        return false;
    }
    wl_display* display = connection_->display;
    const std::optional<int> handled = dispatchWithoutWaiting(display);
    const bool lost = !handled || stage_ == Stage::refused;
    if (!lost && (stage_ == Stage::watching || std::chrono::steady_clock::now() < deadline_)) {
        return *handled > 0;
    }
    const bool told = stage_ == Stage::watching;
    stage_ = Stage::over;
    loop_.forgetDescriptor(wl_display_get_fd(display));
    if (!told) {
        handler_(std::nullopt, loop_.now()); // last: the handler may let this watch go
    }
    return false;
}

} // namespace platform::wayland
