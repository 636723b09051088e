// Tabs read on a thread: the main thread serves the desktop's descriptors while a browser
// takes its time, a read that outlasts its bound counts as one that timed out, and its reader
// is left behind: it holds no later read, and not the end.
#include "posix/BackgroundTabs.hpp"

#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using platform::BackgroundTabs;

// Readers that wait until the test lets them answer. Shared with the readers it makes, which
// may outlive a test's BackgroundTabs on the threads left behind.
class Readers : public std::enable_shared_from_this<Readers> {
public:
    BackgroundTabs::MakeReader maker() {
        return [self = shared_from_this()] { return self->make(); };
    }

    // Until released, every read waits; the reads of readers made later than heldUpTo
    // answer at once.
    void holdReadersUpTo(int number) {
        const std::lock_guard lock(mutex_);
        heldUpTo_ = number;
    }
    void waitUntilStarted() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_ > 0; });
        --started_;
    }
    // Lets every read that waits, and every later one, answer.
    void releaseAll() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int made() {
        const std::lock_guard lock(mutex_);
        return made_;
    }

private:
    class Reader final : public platform::TabReader {
    public:
        Reader(std::shared_ptr<Readers> readers, int number)
            : readers_(std::move(readers)), number_(number) {}
        platform::TabRead activeTab(const platform::RunningApplication&,
                                    const std::optional<std::string>& title) override {
            readers_->wait(number_);
            platform::TabRead tab;
            tab.pageTitle = title;
            return tab;
        }

    private:
        std::shared_ptr<Readers> readers_;
        int number_;
    };

    std::unique_ptr<platform::TabReader> make() {
        const std::lock_guard lock(mutex_);
        return std::make_unique<Reader>(shared_from_this(), ++made_);
    }
    void wait(int number) {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ || number > heldUpTo_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int made_ = 0;
    int started_ = 0;
    int heldUpTo_ = 1'000'000;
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

const platform::RunningApplication firefox{1, "firefox", "Firefox"};

TEST(BackgroundTabs, TheDesktopIsServedWhileABrowserTakesItsTime) {
    const auto readers = std::make_shared<Readers>();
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
    BackgroundTabs tabs(readers->maker(), loop);

    std::thread browser([&] {
        readers->waitUntilStarted();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(::write(desktop.ends[1], "x", 1), 1);
        }
        // Answers only once the main thread has read all three.
        while (served < 3) {
            std::this_thread::yield();
        }
        readers->releaseAll();
    });
    const platform::TabRead tab = tabs.activeTab(firefox, "Seite");
    browser.join();
    EXPECT_EQ(served, 3);
    EXPECT_EQ(tab.pageTitle, "Seite");
    EXPECT_FALSE(tab.timedOut);
    // Later reads keep the reader and its thread.
    EXPECT_EQ(tabs.activeTab(firefox, "Zwei").pageTitle, "Zwei");
    EXPECT_EQ(readers->made(), 1);
}

TEST(BackgroundTabs, AReadPastItsBoundTimesOutAndTheNextGetsANewReader) {
    const auto readers = std::make_shared<Readers>();
    readers->holdReadersUpTo(1); // the first never answers until the end
    platform::PollLoop loop;
    {
        BackgroundTabs tabs(readers->maker(), loop);
        EXPECT_TRUE(tabs.activeTab(firefox, "Eins").timedOut); // after answerBound
        EXPECT_EQ(tabs.leftBehind(), 1);
        const platform::TabRead next = tabs.activeTab(firefox, "Zwei");
        EXPECT_FALSE(next.timedOut);
        EXPECT_EQ(next.pageTitle, "Zwei");
        EXPECT_EQ(readers->made(), 2);
    }
    readers->releaseAll();
}

TEST(BackgroundTabs, ReadersThatNeverReturnAreLeftBehindAtMostTwice) {
    const auto readers = std::make_shared<Readers>();
    readers->holdReadersUpTo(BackgroundTabs::maxLeftBehind);
    platform::PollLoop loop;
    BackgroundTabs tabs(readers->maker(), loop);
    for (int i = 0; i < BackgroundTabs::maxLeftBehind; ++i) {
        EXPECT_TRUE(tabs.activeTab(firefox, "Hängt").timedOut) << i;
    }
    // No third thread while two hang: the read times out without a reader.
    EXPECT_TRUE(tabs.activeTab(firefox, "Hängt").timedOut);
    EXPECT_EQ(readers->made(), BackgroundTabs::maxLeftBehind);
    // Once they return, their threads end and reads come again.
    readers->releaseAll();
    for (int attempt = 0; attempt < 500 && tabs.leftBehind() > 0; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(tabs.leftBehind(), 0);
    EXPECT_EQ(tabs.activeTab(firefox, "Wieder").pageTitle, "Wieder");
}

// The end of the process (the desktop's destructor) never waits for a reader that hangs.
TEST(BackgroundTabs, TheEndDoesNotWaitForAReaderThatNeverReturns) {
    const auto readers = std::make_shared<Readers>();
    readers->holdReadersUpTo(1);
    platform::PollLoop loop;
    auto tabs = std::make_unique<BackgroundTabs>(readers->maker(), loop);
    EXPECT_TRUE(tabs->activeTab(firefox, "Hängt").timedOut);
    std::promise<void> gone;
    std::thread ending([&] {
        tabs.reset();
        gone.set_value();
    });
    // A liveness check, not a measure: without a bound the end waits for the reader.
    const bool ended = gone.get_future().wait_for(5s) == std::future_status::ready;
    readers->releaseAll();
    ending.join();
    EXPECT_TRUE(ended);
}

} // namespace
