// Flag matching and mode choice, in process.
#include "Entry.hpp"
#include "SimDesktop.hpp"
#include "StdinWatcher.hpp"

#include <gtest/gtest.h>

using probe::Mode;

TEST(Flags, MatchWholeArgumentsOnly) {
    const std::vector<std::string> arguments = {
        "/usr/local/bin/orvel-probe", "--ONCE", "-once", "--once=1", "--onc", "--once ", "once",
        "--exit-on-stdin-eof"};
    EXPECT_FALSE(probe::hasFlag(arguments, "--once"));
    EXPECT_TRUE(probe::hasFlag(arguments, "--exit-on-stdin-eof"));
    EXPECT_EQ(probe::modeFor(arguments), Mode::run);
}

TEST(Flags, ModePrecedence) {
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
    };
    for (const Case& c : std::vector<Case>{
             {{"probe"}, Mode::run},
             {{"probe", "--prompt-accessibility"}, Mode::run},
             {{"probe", "--once"}, Mode::once},
             {{"probe", "--once", "--once"}, Mode::once},
             {{"probe", "--exit-on-stdin-eof", "--once"}, Mode::once},
             {{"probe", "--once", "--dump-window"}, Mode::windowDump},
             {{"probe", "--dump-window", "--prompt-accessibility"}, Mode::windowDump},
             {{"--once"}, Mode::once}, // the program path counts too
         }) {
        EXPECT_EQ(probe::modeFor(c.arguments), c.mode);
    }
}

TEST(Entry, PromptFlagReachesTheOneShotTrustCheckButNotTheDump) {
    platform::sim::SimDesktop desktop;
    auto platform = desktop.platform();
    probe::StdinWatcher watcher; // never started: neither mode watches standard input
    EXPECT_EQ(probe::runEntry({"probe", "--once", "--prompt-accessibility"}, platform, watcher), 0);
    EXPECT_EQ(desktop.callCount("trustCheck prompt"), 1u);
    EXPECT_EQ(desktop.out.size(), 1u);

    platform::sim::SimDesktop dumpDesktop;
    auto dumpPlatform = dumpDesktop.platform();
    EXPECT_EQ(probe::runEntry({"probe", "--dump-window", "--prompt-accessibility", "--once"},
                              dumpPlatform, watcher),
              0);
    EXPECT_EQ(dumpDesktop.callCount("trustCheck"), 0u);
    EXPECT_TRUE(dumpDesktop.out.empty());
}
