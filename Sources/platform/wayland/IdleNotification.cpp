#include "IdleNotification.hpp"

#include "DisplayEvents.hpp"
#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"
#include "posix/PollLoop.hpp"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <wayland-client.h>

namespace platform::wayland {
namespace {

constexpr auto answerBound = std::chrono::seconds(1);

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
    *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener doneListener{onDone};

// A round trip that gives up after the bound: the main thread never waits long on a compositor.
bool boundedRoundTrip(wl_display* display) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    if (callback == nullptr) {
        return false;
    }
    wl_callback_add_listener(callback, &doneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + answerBound;
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0) {
            break;
        }
        if (done || wl_display_prepare_read(display) != 0) {
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready > 0) {
            if (wl_display_read_events(display) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(display);
            if (ready == 0 || errno != EINTR) {
                break;
            }
        }
    }
    wl_callback_destroy(callback);
    return done;
}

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
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* timeout = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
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
};

std::unique_ptr<IdleNotification> IdleNotification::watch(PollLoop& loop, double thresholdSeconds,
                                                          Presence::IdleHandler handler) {
    wl_log_set_handler_client(quiet);
    auto connection = std::make_unique<Connection>();
    connection->display = wl_display_connect(nullptr);
    if (connection->display == nullptr) {
        return nullptr;
    }
    Globals globals;
    connection->registry = wl_display_get_registry(connection->display);
    if (connection->registry == nullptr) {
        return nullptr;
    }
    wl_registry_add_listener(connection->registry, &registryListener, &globals);
    if (!boundedRoundTrip(connection->display) || globals.seat == 0 ||
        (globals.notifier == 0 && globals.kdeIdle == 0)) {
        return nullptr;
    }
    connection->seat = static_cast<wl_seat*>(
        wl_registry_bind(connection->registry, globals.seat, &wl_seat_interface, 1));
    auto watcher = std::make_unique<IdleNotification>(Token{}, std::move(connection), loop,
                                                      thresholdSeconds, std::move(handler));
    Connection& bound = *watcher->connection_;
    const auto timeoutMs = static_cast<std::uint32_t>(thresholdSeconds * 1000.0);
    if (globals.notifier != 0) {
        bound.notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(bound.registry, globals.notifier, &ext_idle_notifier_v1_interface, 1));
        bound.notification =
            ext_idle_notifier_v1_get_idle_notification(bound.notifier, timeoutMs, bound.seat);
        ext_idle_notification_v1_add_listener(bound.notification, &notificationListener,
                                              watcher.get());
    } else {
        bound.kdeIdle = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(bound.registry, globals.kdeIdle, &org_kde_kwin_idle_interface, 1));
        bound.timeout = org_kde_kwin_idle_get_idle_timeout(bound.kdeIdle, bound.seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(bound.timeout, &timeoutListener, watcher.get());
    }
    // The requests reach the compositor now; a refusal shows as a protocol error here.
    if (!boundedRoundTrip(bound.display) || wl_display_get_error(bound.display) != 0) {
        return nullptr;
    }
    watcher->handler_(false, loop.now());
    loop.addSource(wl_display_get_fd(bound.display),
                   [self = watcher.get()] { return self->pump(); });
    return watcher;
}

IdleNotification::IdleNotification(Token, std::unique_ptr<Connection> connection, PollLoop& loop,
                                   double thresholdSeconds, Presence::IdleHandler handler)
    : connection_(std::move(connection)), loop_(loop), threshold_(thresholdSeconds),
      handler_(std::move(handler)) {}

IdleNotification::~IdleNotification() {
    if (!lost_) {
        loop_.forgetDescriptor(wl_display_get_fd(connection_->display));
    }
}

void IdleNotification::changed(bool idle) {
    if (idle == idle_) {
        return;
    }
    idle_ = idle;
    // The protocols tell no moment: idle began a threshold ago, input came back now.
    handler_(idle, loop_.now() - (idle ? threshold_ : 0.0));
}

// What arrived, read without waiting. A connection the compositor closed (it went, or refused
// a request) leaves the loop: the window source says what became of the desktop.
bool IdleNotification::pump() {
    if (lost_) {
        return false;
    }
    wl_display* display = connection_->display;
    const std::optional<int> handled = dispatchWithoutWaiting(display);
    if (!handled) {
        lost_ = true;
        loop_.forgetDescriptor(wl_display_get_fd(display));
        return false;
    }
    return *handled > 0;
}

} // namespace platform::wayland
