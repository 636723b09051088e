// The real entry as a process on the simulated desktop: pipes, flags, end of input, exit.
#include "ProbeCore/ProbeEvent.hpp"
#include "Subprocess.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using probe::ProbeEvent;
using probe::testing::Subprocess;

namespace {

const std::string program = SIM_PROBE_PATH;

std::vector<std::string> args(std::initializer_list<const char*> flags) {
    std::vector<std::string> list = {program};
    list.insert(list.end(), flags.begin(), flags.end());
    return list;
}

ProbeEvent decoded(const std::string& line) {
    return ProbeEvent::decode(line);
}

} // namespace

TEST(Process, OnceWritesStatusAndFocusAndExits) {
    Subprocess probe(program, args({"--once"}));
    EXPECT_EQ(probe.waitForExit(5s), 0);
    const std::string out = probe.restOfStdout();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    const auto first = out.substr(0, out.find('\n'));
    const auto second = out.substr(first.size() + 1, out.size() - first.size() - 2);
    EXPECT_EQ(decoded(first).accessibility, true);
    EXPECT_EQ(decoded(second).title, "~ \xE2\x80\x94 zsh");
    EXPECT_EQ(probe.stderrText(), "");
}

TEST(Process, OnceWithoutFrontmostApplicationWritesOnlyStatus) {
    Subprocess probe(program, args({"--once"}), {"ORVEL_SIM_SCENARIO=empty"});
    EXPECT_EQ(probe.waitForExit(5s), 0);
    EXPECT_EQ(probe.restOfStdout(),
              "{\"accessibility\":true,\"ts\":1718000000000,\"type\":\"status\",\"v\":1}\n");
}

TEST(Process, DumpWindowWinsOverOnceAndWritesOnlyToStandardError) {
    Subprocess probe(program, args({"--once", "--dump-window"}));
    EXPECT_EQ(probe.waitForExit(5s), 0);
    EXPECT_EQ(probe.restOfStdout(), "");
    EXPECT_EQ(probe.stderrText(), "orvel-probe: App: com.apple.Terminal\n"
                                  "orvel-probe: AXRole=AXWindow\n"
                                  "orvel-probe:   AXRole=AXTextArea\n");
}

TEST(Process, DumpWindowWithoutPermission) {
    Subprocess probe(program, args({"--dump-window"}), {"ORVEL_SIM_SCENARIO=untrusted"});
    EXPECT_EQ(probe.waitForExit(5s), 0);
    EXPECT_EQ(probe.stderrText(),
              "orvel-probe: kein fokussiertes Fenster f\xC3\xBCr com.apple.Terminal\n");
}

TEST(Process, OnceIgnoresTheStdinFlagAndDoesNotReadInput) {
    Subprocess probe(program, args({"--exit-on-stdin-eof", "--once"}));
    EXPECT_EQ(probe.waitForExit(5s), 0); // standard input stays open and unread
    EXPECT_EQ(probe.readLines(2, 1s).size(), 2u);
}

TEST(Process, RunModeStreamsLinesUntilStdinCloses) {
    Subprocess probe(program, args({"--exit-on-stdin-eof"}));
    const auto lines = probe.readLines(3, 5s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(decoded(lines[0]).type, ProbeEvent::Kind::status);
    EXPECT_EQ(decoded(lines[1]).bundleId, "com.apple.Terminal");
    EXPECT_EQ(decoded(lines[2]).bundleId, "com.apple.Notes");
    probe.writeStdin("ignored line\nanother\n");
    EXPECT_FALSE(probe.waitForExit(300ms).has_value()); // lines are read and dropped
    probe.closeStdin();
    EXPECT_EQ(probe.waitForExit(2s), 0);
    EXPECT_EQ(probe.restOfStdout(), "");
}

TEST(Process, EndlessLineWithoutLineFeedIsDrained) {
    Subprocess probe(program, args({"--exit-on-stdin-eof"}));
    ASSERT_EQ(probe.readLines(3, 5s).size(), 3u);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) { // 64 MiB, never a line feed
        probe.writeStdin(chunk);
    }
    probe.closeStdin();
    EXPECT_EQ(probe.waitForExit(5s), 0);
}

TEST(Process, StdinAlreadyAtEndOfFileExitsAtOnce) {
    Subprocess probe(program, args({"--exit-on-stdin-eof"}), {}, "/dev/null");
    EXPECT_EQ(probe.waitForExit(2s), 0);
    // Whatever was written before the exit is whole lines.
    const std::string out = probe.restOfStdout();
    EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
}

// The watcher ends the process itself: a main thread stuck in a script run (an Automation
// consent dialog nobody answers) must not keep the probe alive.
TEST(Process, EndOfInputEndsTheProbeWhileTheMainThreadIsBlocked) {
    Subprocess probe(program, args({"--exit-on-stdin-eof"}), {"ORVEL_SIM_SCENARIO=hung-script"});
    const auto lines = probe.readLines(1, 5s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(decoded(lines[0]).type, ProbeEvent::Kind::status);
    EXPECT_FALSE(probe.waitForExit(300ms).has_value()); // stuck in the tab script
    probe.closeStdin();
    EXPECT_EQ(probe.waitForExit(2s), 0);
}

// A parent may leave any standard descriptor closed; the probe opens /dev/null in its place.
TEST(Process, ClosedStandardInputCountsAsEndOfInput) {
    Subprocess probe(program, args({"--exit-on-stdin-eof"}), {}, "");
    EXPECT_EQ(probe.waitForExit(2s), 0);
}

TEST(Process, WithoutTheFlagClosingStdinChangesNothing) {
    Subprocess probe(program, args({}));
    ASSERT_EQ(probe.readLines(3, 5s).size(), 3u);
    probe.closeStdin();
    EXPECT_FALSE(probe.waitForExit(700ms).has_value());
}

TEST(Process, LookalikeFlagsSelectTheRunMode) {
    Subprocess probe(
        program, args({"--ONCE", "-once", "--once=1", "--onc", "--dump", "-exit-on-stdin-eof"}));
    ASSERT_EQ(probe.readLines(3, 5s).size(), 3u); // the run mode: Notes follows Terminal
    probe.closeStdin();
    EXPECT_FALSE(probe.waitForExit(500ms).has_value());
}

TEST(Process, ProgramPathThatEqualsAFlagCounts) {
    Subprocess probe(program, {"--once"});
    EXPECT_EQ(probe.waitForExit(5s), 0);
    EXPECT_EQ(std::ranges::count(probe.restOfStdout(), '\n'), 2);
}

TEST(Process, UntrustedRunReportsFalse) {
    Subprocess probe(program, args({"--once"}), {"ORVEL_SIM_SCENARIO=untrusted"});
    EXPECT_EQ(probe.waitForExit(5s), 0);
    const auto out = probe.restOfStdout();
    EXPECT_TRUE(out.starts_with("{\"accessibility\":false,")) << out;
    EXPECT_EQ(out.find("\"title\""), std::string::npos);
}
