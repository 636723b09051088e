// Compositors that never answer, whose backlog is full or that offer nothing hold the probe for
// no longer than a bound: the connect does not wait, a desktop's start waits its bound, and the
// idle watch asks without waiting, its handler hearing once that idleness cannot be told.
#include "DisplayConnect.hpp"
#include "IdleNotification.hpp"
#include "posix/Descriptor.hpp"
#include "posix/PollLoop.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <wayland-server-core.h>

namespace {

using namespace std::chrono_literals;
using platform::Descriptor;
using platform::PollLoop;
using platform::wayland::IdleNotification;

// A runtime folder of the test's own, with WAYLAND_DISPLAY naming a socket in it.
class SilentCompositor : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/orvel-idle-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        runtime_ = folder;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", "compositor", 1);
        ::unsetenv("WAYLAND_SOCKET");
    }
    void TearDown() override { std::filesystem::remove_all(runtime_); }

    // A socket that listens but never accepts, with room for backlog waiting connections.
    [[nodiscard]] Descriptor listening(int backlog) const {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = runtime_ + "/compositor";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd.get(), backlog) != 0) {
            return {};
        }
        return fd;
    }

    // Watches, then serves the loop until the handler has been called or 10 s have passed.
    std::vector<std::optional<bool>> answers(std::chrono::milliseconds answerBound,
                                             bool& watching) {
        PollLoop loop;
        int wake[2];
        EXPECT_EQ(::pipe(wake), 0);
        const Descriptor wakeRead(wake[0]);
        const Descriptor wakeWrite(wake[1]);
        std::vector<std::optional<bool>> heard;
        auto watch = IdleNotification::watch(
            loop, 2.0,
            [&](std::optional<bool> idle, double) {
                heard.push_back(idle);
                EXPECT_EQ(::write(wakeWrite.get(), "x", 1), 1);
            },
            answerBound);
        watching = watch != nullptr;
        if (watch) {
            loop.serveSourcesUntil(wakeRead.get(), std::chrono::steady_clock::now() + 10s);
            // Nothing follows the first answer.
            loop.serveSourcesUntil(-1, std::chrono::steady_clock::now() + 300ms);
        }
        return heard;
    }

    std::string runtime_;
};

TEST_F(SilentCompositor, ACompositorThatNeverAnswersIsUnknownAfterTheBound) {
    const Descriptor compositor = listening(8);
    ASSERT_TRUE(compositor);
    bool watching = false;
    EXPECT_EQ(answers(300ms, watching), std::vector<std::optional<bool>>{std::nullopt});
    EXPECT_TRUE(watching);
}

TEST_F(SilentCompositor, ARoundTripAtTheStartWaitsItsBoundAtMost) {
    const Descriptor compositor = listening(8);
    ASSERT_TRUE(compositor);
    wl_display* display = platform::wayland::connectDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(platform::wayland::roundTripWithin(display, 300ms));
    wl_display_disconnect(display);
}

TEST_F(SilentCompositor, ACompositorWhoseBacklogIsFullIsNoDisplay) {
    const Descriptor compositor = listening(0);
    ASSERT_TRUE(compositor);
    // Fill the backlog: the kernel takes one connection more than it is asked to.
    std::vector<Descriptor> waiting;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime_ + "/compositor";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    while (waiting.size() < 16) {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            break;
        }
        waiting.push_back(std::move(fd));
    }
    ASSERT_LT(waiting.size(), 16u);
    EXPECT_EQ(platform::wayland::connectDisplay(), nullptr);
    bool watching = true;
    EXPECT_TRUE(answers(300ms, watching).empty());
    EXPECT_FALSE(watching);
}

// A compositor that offers no idle protocol (GNOME's) says so in its first answer, long
// before the bound.
TEST_F(SilentCompositor, ACompositorWithoutTheProtocolsIsUnknownFromItsAnswer) {
    wl_display* display = wl_display_create();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(wl_display_add_socket(display, "compositor"), 0);
    std::atomic<bool> stop = false;
    std::thread serving([&] {
        while (!stop) {
            wl_event_loop_dispatch(wl_display_get_event_loop(display), 50);
            wl_display_flush_clients(display);
        }
    });
    wl_display* client = platform::wayland::connectDisplay();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(platform::wayland::roundTripWithin(client, 10s));
    wl_display_disconnect(client);
    bool watching = false;
    const auto heard = answers(60s, watching);
    stop = true;
    serving.join();
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    EXPECT_TRUE(watching);
    EXPECT_EQ(heard, std::vector<std::optional<bool>>{std::nullopt});
}

} // namespace
