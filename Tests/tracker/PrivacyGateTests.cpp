// The gate every focus line of a catalogued browser passes: which answers name a window.
#include "PrivacyGate.hpp"

#include <gtest/gtest.h>
#include <string>

namespace probe {
namespace {

ProbeEvent browserLine(std::optional<bool> isPrivate) {
    return ProbeEvent{.type = ProbeEvent::Kind::focus,
                      .ts = 5,
                      .bundleId = "chromium",
                      .app = "Chromium",
                      .pid = 900,
                      .title = "Bank - Chromium",
                      .windowId = "0x3a00007",
                      .url = "https://bank.example/",
                      .pageTitle = "Bank",
                      .isPrivate = isPrivate};
}

TEST(PrivacyGate, OnlyAnAnswerNamesTheWindow) {
    using P = Privacy;
    const std::optional<bool> none;
    struct Case {
        std::string name;
        PrivacyEvidence evidence;
        Privacy expected;
    };
    const Case cases[] = {
        {"nothing known (no tree, late, failed)", {}, P::unknown},
        {"read private", {.read = true}, P::isPrivate},
        {"read not private", {.read = false}, P::notPrivate},
        {"known private, read failed", {.known = true}, P::isPrivate},
        {"known not private, read failed", {.known = false}, P::notPrivate},
        {"known private, read says otherwise", {.read = false, .known = true}, P::notPrivate},
        {"known not private, read private", {.read = true, .known = false}, P::isPrivate},
        {"Gecko title marked", {.title = true}, P::isPrivate},
        {"Gecko title unmarked", {.title = false}, P::notPrivate},
        {"Gecko marker against a read", {.read = false, .title = true}, P::isPrivate},
        {"known private, title unmarked", {.known = true, .title = false}, P::isPrivate},
        {"answered, cannot tell (Safari)", {.answeredWithoutTelling = true}, P::notPrivate},
        {"Safari known private", {.answeredWithoutTelling = true, .known = true}, P::isPrivate},
        {"read says nothing", {.read = none}, P::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decidePrivacy(c.evidence), c.expected) << c.name;
    }
}

// Only what answers for the window itself is kept for it: not what was known, not Safari's
// silence.
TEST(PrivacyGate, WhatAWindowIsKnownByLater) {
    EXPECT_EQ(learntPrivacy({.read = true}), true);
    EXPECT_EQ(learntPrivacy({.read = false, .known = true}), false);
    EXPECT_EQ(learntPrivacy({.read = false, .title = true}), true);
    EXPECT_EQ(learntPrivacy({.title = true}), true);
    EXPECT_EQ(learntPrivacy({.title = false}), std::nullopt);
    EXPECT_EQ(learntPrivacy({.known = true}), std::nullopt);
    EXPECT_EQ(learntPrivacy({.answeredWithoutTelling = true}), std::nullopt);
}

TEST(PrivacyGate, WhatEachVerdictLeavesInTheLine) {
    const ProbeEvent named = passPrivacyGate(browserLine(false), Privacy::notPrivate);
    EXPECT_EQ(named, browserLine(false));

    for (const std::optional<bool> read : {std::optional<bool>(), std::optional<bool>(false)}) {
        const ProbeEvent hidden = passPrivacyGate(browserLine(read), Privacy::isPrivate);
        EXPECT_EQ(hidden.jsonLine(), R"({"app":"Chromium","bundleId":"chromium","pid":900,)"
                                     R"("private":true,"ts":5,"type":"focus","v":1})");
        const ProbeEvent unknown = passPrivacyGate(browserLine(read), Privacy::unknown);
        EXPECT_EQ(unknown.jsonLine(), R"({"app":"Chromium","bundleId":"chromium","pid":900,)"
                                      R"("ts":5,"type":"focus","v":1})");
    }
}

} // namespace
} // namespace probe
