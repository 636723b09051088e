// The active window a desktop tells: what one burst of news reports upward.
#include "desktop/ToldWindow.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::ToldWindow;

struct Recorded final : platform::WindowEvents {
    std::vector<std::string> seen;
    void windowActivated(const platform::ActiveWindow& active) override {
        seen.push_back("activated " + std::to_string(active.window));
    }
    void windowRetitled(platform::WindowId window) override {
        seen.push_back("retitled " + std::to_string(window));
    }
    void activeWindowGone() override { seen.emplace_back("gone"); }
    void desktopGone(std::string_view) override { seen.emplace_back("desktop gone"); }
};

ToldWindow window(platform::WindowId id, const char* title, int pid = 7) {
    ToldWindow told;
    told.active.window = id;
    told.active.application.processIdentifier = pid;
    told.title = title;
    return told;
}

struct Case {
    const char* name;
    std::optional<ToldWindow> reported;
    std::vector<std::optional<ToldWindow>> burst; // what the desktop said, in order
    std::vector<std::string> expected;
};

TEST(ToldActiveWindow, ReportsEachBurstOnceByItsEnd) {
    const std::vector<Case> cases = {
        {"first window", std::nullopt, {window(1, "a")}, {"activated 1"}},
        {"another window", window(1, "a"), {window(2, "b")}, {"activated 2"}},
        {"same window, new title", window(1, "a"), {window(1, "b")}, {"retitled 1"}},
        {"same window, other process", window(1, "a"), {window(1, "a", 8)}, {"activated 1"}},
        {"nothing changed", window(1, "a"), {window(1, "a")}, {}},
        {"none any more", window(1, "a"), {std::nullopt}, {"gone"}},
        {"still none", std::nullopt, {std::nullopt}, {}},
        {"away and back in one burst", window(1, "a"), {window(2, "b"), window(1, "a")}, {}},
        {"away and back retitled", window(1, "a"), {std::nullopt, window(1, "c")}, {"retitled 1"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        platform::ToldActiveWindow told;
        told.set(test.reported);
        told.takeAsReported();
        for (const auto& said : test.burst) {
            told.set(said);
        }
        Recorded events;
        told.report(events);
        EXPECT_EQ(events.seen, test.expected);
        Recorded again;
        told.report(again);
        EXPECT_TRUE(again.seen.empty()) << "a burst is reported once";
    }
}

TEST(ToldActiveWindow, AnswersForTheWindowToldLast) {
    platform::ToldActiveWindow told;
    EXPECT_FALSE(told.activeWindow());
    EXPECT_TRUE(told.read(1).windowGone);
    told.set(window(1, "a"));
    told.now()->title = "b";
    EXPECT_EQ(told.activeWindow()->window, 1U);
    EXPECT_EQ(told.read(1).title, "b");
    EXPECT_TRUE(told.read(2).windowGone);
}

} // namespace
