// Idle and lock lines: the flag, the first state after the status line, one line per change,
// and the idle clock's single timer.
#include "PresenceReport.hpp"
#include "ProbeCore/Timestamp.hpp"
#include "TrackerFixture.hpp"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace probe::testing {
namespace {

TEST(IdleFlag, AcceptsWholeSecondsInRangeAndSaysWhatItIgnores) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> threshold;
        std::size_t diagnostics;
    };
    for (const Case& c : std::vector<Case>{
             {{"probe"}, std::nullopt, 0},
             {{"probe", "--idle-after=1"}, 1, 0},
             {{"probe", "--idle-after=86400"}, 86400, 0},
             {{"probe", "--idle-after=300", "--once"}, 300, 0},
             {{"probe", "--idle-after=0"}, std::nullopt, 1},
             {{"probe", "--idle-after=86401"}, std::nullopt, 1},
             {{"probe", "--idle-after=-5"}, std::nullopt, 1},
             {{"probe", "--idle-after=+5"}, std::nullopt, 1},
             {{"probe", "--idle-after=5s"}, std::nullopt, 1},
             {{"probe", "--idle-after=1.5"}, std::nullopt, 1},
             {{"probe", "--idle-after="}, std::nullopt, 1},
             {{"probe", "--idle-after=99999999999999999999"}, std::nullopt, 1},
             {{"probe", "--idle-after", "60"}, std::nullopt, 0}, // two tokens: not the flag
             {{"probe", "--idle-after=60", "--idle-after=x"}, 60, 1},
         }) {
        platform::sim::SimDesktop desktop;
        EXPECT_EQ(idleThreshold(c.arguments, desktop), c.threshold) << c.arguments.back();
        const auto said =
            static_cast<std::size_t>(std::count(desktop.err.begin(), desktop.err.end(), '\n'));
        EXPECT_EQ(said, c.diagnostics) << c.arguments.back();
        if (c.diagnostics > 0) {
            EXPECT_NE(desktop.err.find("--idle-after"), std::string::npos);
        }
    }
}

class PresenceTest : public TrackerTest {
protected:
    std::shared_ptr<PresenceReport> presence;

    void startWithIdleAfter(int seconds) {
        platform::sim::App& terminal = desktop.addApp(100, "com.apple.Terminal", "Terminal");
        terminal.element->attributes["AXFocusedWindow"] = desktop.addWindow(terminal, "zsh");
        desktop.setFrontmost(&terminal);
        start();
        presence = PresenceReport::start(platform, seconds);
        desktop.runPosted();
    }

    [[nodiscard]] std::vector<std::string> linesFrom(std::size_t first) const {
        return {desktop.out.begin() + static_cast<std::ptrdiff_t>(first), desktop.out.end()};
    }
};

constexpr std::int64_t startMs = 1718000000000;

TEST_F(PresenceTest, FirstStatesFollowTheStatusAndEachChangeIsOneLine) {
    startWithIdleAfter(5);
    ASSERT_EQ(lines(), 4u);
    EXPECT_EQ(events()[0].type, ProbeEvent::Kind::status);
    EXPECT_EQ(events()[1].type, ProbeEvent::Kind::focus);
    EXPECT_EQ(desktop.out[2], R"({"idle":false,"ts":1718000000000,"type":"idle","v":1})");
    EXPECT_EQ(desktop.out[3], R"({"locked":false,"ts":1718000000000,"type":"lock","v":1})");

    desktop.advance(3.0);
    desktop.input(); // the five seconds count from here
    desktop.advance(4.9);
    EXPECT_EQ(lines(), 4u);
    desktop.advance(0.2);
    // ts is the moment input stopped, not the moment the threshold passed.
    EXPECT_EQ(linesFrom(4),
              std::vector<std::string>{R"({"idle":true,"ts":1718000003000,"type":"idle","v":1})"});

    desktop.advance(60.0);
    desktop.input();
    desktop.input();
    desktop.setLocked(true);
    desktop.setLocked(true);
    desktop.setLocked(false);
    EXPECT_EQ(linesFrom(5), (std::vector<std::string>{
                                R"({"idle":false,"ts":1718000068100,"type":"idle","v":1})",
                                R"({"locked":true,"ts":1718000068100,"type":"lock","v":1})",
                                R"({"locked":false,"ts":1718000068100,"type":"lock","v":1})"}));
    const auto focusLines = std::ranges::count_if(
        events(), [](const ProbeEvent& event) { return event.type == ProbeEvent::Kind::focus; });
    EXPECT_EQ(focusLines, 1);
}

TEST_F(PresenceTest, OneTimerWhileActiveAndAReturnCheckEachSecondWhileIdle) {
    startWithIdleAfter(300);
    ASSERT_TRUE(desktop.nextTimerIn().has_value());
    EXPECT_NEAR(*desktop.nextTimerIn(), 300.0, 0.01);
    desktop.advance(100.0);
    desktop.input();
    // The timer set at the start finds the later input and waits for the rest of it only.
    desktop.advance(200.0);
    ASSERT_TRUE(desktop.nextTimerIn().has_value());
    EXPECT_NEAR(*desktop.nextTimerIn(), 100.0, 0.01);
    EXPECT_FALSE(desktop.listeningForReturn);
    desktop.advance(100.0);
    EXPECT_EQ(lastEvent().idle, true);
    EXPECT_EQ(lastEvent().ts, startMs + 100'000);
    ASSERT_TRUE(desktop.nextTimerIn().has_value());
    EXPECT_NEAR(*desktop.nextTimerIn(), 1.0, 0.01); // for a return the event misses
    EXPECT_TRUE(desktop.listeningForReturn);
    desktop.input();
    EXPECT_FALSE(desktop.listeningForReturn);
    EXPECT_EQ(lastEvent().idle, false);
    EXPECT_EQ(lastEvent().ts, startMs + 400'000);
    ASSERT_TRUE(desktop.nextTimerIn().has_value());
    EXPECT_NEAR(*desktop.nextTimerIn(), 300.0, 0.01);
}

// Input that the return event misses (keys under macOS's secure input, input to an elevated
// window on Windows) is found by its age within a second, and dated when it came.
TEST_F(PresenceTest, AReturnTheEventMissedIsFoundByTheAgeOfTheLastInput) {
    startWithIdleAfter(5);
    desktop.advance(35.0);
    ASSERT_EQ(lastEvent().idle, true);
    desktop.inputUnseen();
    desktop.advance(0.5);
    EXPECT_EQ(lastEvent().idle, true);
    desktop.advance(0.6);
    EXPECT_EQ(lastEvent().idle, false);
    EXPECT_EQ(lastEvent().ts, startMs + 35'000);
    EXPECT_FALSE(desktop.listeningForReturn);
    desktop.advance(3.8); // the threshold counts from the input
    EXPECT_EQ(lastEvent().idle, false);
    desktop.advance(0.3);
    EXPECT_EQ(lastEvent().idle, true);
    EXPECT_EQ(lastEvent().ts, startMs + 35'000);
}

TEST_F(PresenceTest, AnIdleStartAndAnUnknownLockSayOnlyWhatIsKnown) {
    desktop.locked.reset();
    // The last input came 10 minutes before the probe started.
    desktop.advance(600.0);
    startWithIdleAfter(60);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(desktop.out[2], R"({"idle":true,"ts":1718000000000,"type":"idle","v":1})");
    desktop.setLocked(true);
    EXPECT_EQ(lastEvent().locked, true);
    EXPECT_EQ(lastEvent().type, ProbeEvent::Kind::lock);
}

TEST_F(PresenceTest, AServiceThatTurnsOutSilentIsSaidOnceAndEndsItsLines) {
    desktop.locked.reset();
    startWithIdleAfter(60);
    desktop.setLocked(std::nullopt);
    desktop.setLocked(std::nullopt);
    EXPECT_EQ(std::count(desktop.err.begin(), desktop.err.end(), '\n'), 1);
    EXPECT_NE(desktop.err.find("Bildschirmsperre"), std::string::npos);
    for (const ProbeEvent& event : events()) {
        EXPECT_NE(event.type, ProbeEvent::Kind::lock);
    }

    const std::size_t before = lines();
    desktop.idleTurnsOutUnknown();
    desktop.idleTurnsOutUnknown();
    desktop.advance(120.0);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(std::count(desktop.err.begin(), desktop.err.end(), '\n'), 2);
    EXPECT_NE(desktop.err.find("Leerlauf"), std::string::npos);
}

TEST_F(PresenceTest, ADesktopThatCannotTellSaysSoOnceEachAndWritesNoLine) {
    struct Case {
        bool idle;
        bool lock;
        bool offered;
        std::size_t diagnostics;
    };
    for (const Case& c : {Case{false, true, true, 1}, Case{true, false, true, 1},
                          Case{false, false, true, 2}, Case{true, true, false, 2}}) {
        platform::sim::SimDesktop other;
        other.tellsIdle = c.idle;
        other.tellsLock = c.lock;
        other.tellsPresence = c.offered;
        platform::Platform otherPlatform = other.platform();
        const auto report = PresenceReport::start(otherPlatform, 5);
        other.advance(10.0);
        other.setLocked(true);
        EXPECT_EQ(static_cast<std::size_t>(std::count(other.err.begin(), other.err.end(), '\n')),
                  c.diagnostics);
        EXPECT_EQ(other.err.find("Leerlauf") != std::string::npos, !(c.idle && c.offered));
        EXPECT_EQ(other.err.find("Bildschirmsperre") != std::string::npos, !(c.lock && c.offered));
        for (const std::string& line : other.out) {
            const ProbeEvent event = ProbeEvent::decode(line);
            EXPECT_EQ(event.type == ProbeEvent::Kind::idle, c.idle && c.offered) << line;
        }
    }
}

// Whatever idle time a desktop's peer answers, the line's ts is a moment between the start of
// the system and now.
TEST(IdleStart, AnImpossibleIdleTimeGivesTheStartOfTheSystem) {
    constexpr double now = 1718000000.0;
    constexpr double up = 3 * 86400.0;
    constexpr double boot = now - up;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double mostMs = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    struct Case {
        const char* what;
        double since;
        double bootTime;
        double start;
    };
    const Case cases[] = {
        {"no idle time", now, boot, now},
        {"an ordinary one", now - 300.0, boot, now - 300.0},
        {"since the start", boot, boot, boot},
        {"longer than the system is up", now - up - 1.0, boot, boot},
        {"2^64 - 1 ms (Mutter)", now - mostMs / 1000.0, boot, boot},
        {"2^64 - 1 us taken for ms", now - mostMs * 1000.0, boot, boot},
        {"a conversion run over", -inf, boot, boot},
        {"no number", std::numeric_limits<double>::quiet_NaN(), boot, boot},
        {"in the future", now + 5.0, boot, now},
        {"beyond any clock", inf, boot, now},
        {"start unknown, before 1970", -5.0, 0.0, 0.0},
        {"start unknown, ordinary", now - 300.0, 0.0, now - 300.0},
        {"a start after now", -5.0, now + 100.0, 0.0},
        {"a start before 1970", -inf, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        const double start = sensibleIdleStart(c.since, now, c.bootTime);
        EXPECT_EQ(start, c.start) << c.what;
        const std::int64_t ts = timestampMilliseconds(start);
        EXPECT_GE(ts, 0) << c.what;
        EXPECT_LE(ts, timestampMilliseconds(now)) << c.what;
    }
}

} // namespace
} // namespace probe::testing
