// Tabs read on a thread: the main thread serves the desktop's descriptors while a browser
// takes its time, and a read that outlasts its bound counts as one that timed out.
#include "posix/BackgroundTabs.hpp"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// A reader that waits until the test lets it answer.
class HeldReader final : public platform::TabReader {
public:
    platform::TabRead activeTab(const platform::RunningApplication&,
                                const std::optional<std::string>& title) override {
        std::unique_lock lock(mutex_);
        started_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        released_ = false;
        platform::TabRead tab;
        tab.pageTitle = title;
        return tab;
    }
    void waitUntilStarted() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
        started_ = false;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
};

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int ends[2]{};
};

TEST(BackgroundTabs, TheDesktopIsServedWhileABrowserTakesItsTime) {
    HeldReader reader;
    platform::PollLoop loop;
    Pipe desktop; // what the desktop sends while the read runs
    std::atomic<int> served = 0;
    loop.addSource(desktop.ends[0], [&] {
        char byte = 0;
        pollfd ready{desktop.ends[0], POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || ::read(desktop.ends[0], &byte, 1) != 1) {
            return false;
        }
        ++served;
        return true;
    });
    platform::BackgroundTabs tabs(reader, loop);

    std::thread browser([&] {
        reader.waitUntilStarted();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(::write(desktop.ends[1], "x", 1), 1);
        }
        // Answers only once the main thread has read all three.
        while (served < 3) {
            std::this_thread::yield();
        }
        reader.release();
    });
    const platform::TabRead tab = tabs.activeTab({1, "firefox", "Firefox"}, "Seite");
    browser.join();
    EXPECT_EQ(served, 3);
    EXPECT_EQ(tab.pageTitle, "Seite");
    EXPECT_FALSE(tab.timedOut);
}

TEST(BackgroundTabs, AReadPastItsBoundTimesOutAndHoldsNoLaterOne) {
    HeldReader reader;
    platform::PollLoop loop;
    platform::BackgroundTabs tabs(reader, loop);
    EXPECT_TRUE(tabs.activeTab({1, "firefox", "Firefox"}, "Eins").timedOut); // 2.5 s
    reader.waitUntilStarted();
    // Still reading: the next answers at once, without a second read.
    EXPECT_TRUE(tabs.activeTab({1, "firefox", "Firefox"}, "Zwei").timedOut);
    reader.release();
    std::thread later([&] {
        reader.waitUntilStarted();
        reader.release();
    });
    platform::TabRead tab;
    // The first read's end comes through the thread; the next read may have to wait for it.
    for (int attempt = 0; attempt < 100 && (!tab.pageTitle || tab.timedOut); ++attempt) {
        tab = tabs.activeTab({1, "firefox", "Firefox"}, "Drei");
        if (tab.timedOut) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    later.join();
    EXPECT_EQ(tab.pageTitle, "Drei");
}

} // namespace
