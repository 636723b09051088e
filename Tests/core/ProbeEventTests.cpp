// Building, equality by the field rules, same state and redaction.
#include "ProbeCore/ProbeEvent.hpp"

#include <gtest/gtest.h>

using probe::ProbeEvent;
using Kind = ProbeEvent::Kind;

namespace {

ProbeEvent chromeTab(std::int64_t ts) {
    return ProbeEvent{.type = Kind::focus,
                      .ts = ts,
                      .bundleId = "com.google.Chrome",
                      .app = "Google Chrome",
                      .pid = 4711,
                      .title = "Report",
                      .url = "https://example.org/a",
                      .pageTitle = "Report",
                      .isPrivate = false};
}

} // namespace

TEST(ProbeEvent, BuiltWithTheValuesGivenAndTheVersion) {
    const ProbeEvent event{
        .type = Kind::status, .ts = -5, .app = "", .pid = 0, .accessibility = false};
    EXPECT_EQ(event.v, 1);
    EXPECT_EQ(ProbeEvent::protocolVersion, 1);
    EXPECT_EQ(event.type, Kind::status);
    EXPECT_EQ(event.ts, -5);
    EXPECT_FALSE(event.bundleId.has_value());
    EXPECT_EQ(event.app, std::optional<std::string>(""));
    EXPECT_EQ(event.pid, 0);
    EXPECT_EQ(event.accessibility, false);
    EXPECT_FALSE(event.isPrivate.has_value());
}

TEST(ProbeEvent, KindTextsAreExactAndCaseSensitive) {
    EXPECT_EQ(probe::text(Kind::focus), "focus");
    EXPECT_EQ(probe::text(Kind::status), "status");
    EXPECT_EQ(probe::kindFromText("focus"), Kind::focus);
    EXPECT_EQ(probe::kindFromText("status"), Kind::status);
    for (const char* other : {"Focus", "STATUS", "focus ", "", "statu"}) {
        EXPECT_FALSE(probe::kindFromText(other).has_value()) << other;
    }
}

struct StateCase {
    const char* name;
    void (*change)(ProbeEvent&);
    bool sameState;
};

class SameState : public testing::TestWithParam<StateCase> {};

TEST_P(SameState, ComparesEveryFieldButTimestamp) {
    const ProbeEvent base = chromeTab(1000);
    ProbeEvent other = base;
    GetParam().change(other);
    EXPECT_EQ(base.hasSameState(other), GetParam().sameState);
    EXPECT_EQ(other.hasSameState(base), GetParam().sameState); // symmetric
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SameState,
    testing::Values(
        StateCase{"nothing", [](ProbeEvent&) {}, true},
        StateCase{"timestampOnly", [](ProbeEvent& e) { e.ts = 999999; }, true},
        StateCase{"version", [](ProbeEvent& e) { e.v = 2; }, false},
        StateCase{"kind", [](ProbeEvent& e) { e.type = Kind::status; }, false},
        StateCase{"pid", [](ProbeEvent& e) { e.pid = 4712; }, false},
        StateCase{"pidAbsent", [](ProbeEvent& e) { e.pid.reset(); }, false},
        StateCase{"title", [](ProbeEvent& e) { e.title = "Report 2"; }, false},
        StateCase{"emptyVersusAbsentTitle", [](ProbeEvent& e) { e.title = ""; }, false},
        StateCase{"privateFalseVersusAbsent", [](ProbeEvent& e) { e.isPrivate.reset(); }, false},
        StateCase{"accessibilityFalseVersusAbsent", [](ProbeEvent& e) { e.accessibility = false; },
                  false},
        StateCase{"url", [](ProbeEvent& e) { e.url = "https://example.org/b"; }, false},
        StateCase{"bundleIdCase", [](ProbeEvent& e) { e.bundleId = "com.google.chrome"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeEvent, TextsCompareByCanonicalEquivalence) {
    ProbeEvent precomposed = chromeTab(1);
    ProbeEvent decomposed = chromeTab(2);
    precomposed.title = "Gr\xC3\xBC\xC3\x9F"
                        "e \xC3\xA9t\xC3\xA9"; // "Grüße été", precomposed
    decomposed.title = "Gru\xCC\x88\xC3\x9F"
                       "e e\xCC\x81te\xCC\x81"; // u + U+0308, e + U+0301
    EXPECT_TRUE(precomposed.hasSameState(decomposed));
    EXPECT_FALSE(precomposed == decomposed); // ts differs
    decomposed.ts = precomposed.ts;
    EXPECT_TRUE(precomposed == decomposed);

    decomposed.title = "Gru\xCC\x88\xC3\x9F"
                       "e ete\xCC\x81"; // one accent missing
    EXPECT_FALSE(precomposed.hasSameState(decomposed));
}

TEST(ProbeEvent, RedactionClearsWindowAndTabOfPrivateWindowsOnly) {
    ProbeEvent privateTab = chromeTab(7);
    privateTab.isPrivate = true;
    privateTab.accessibility = true;
    const ProbeEvent redacted = privateTab.redactedIfPrivate();
    EXPECT_FALSE(redacted.title.has_value());
    EXPECT_FALSE(redacted.url.has_value());
    EXPECT_FALSE(redacted.pageTitle.has_value());
    EXPECT_EQ(redacted.isPrivate, true);
    EXPECT_EQ(redacted.bundleId, privateTab.bundleId);
    EXPECT_EQ(redacted.app, privateTab.app);
    EXPECT_EQ(redacted.pid, privateTab.pid);
    EXPECT_EQ(redacted.ts, 7);
    EXPECT_EQ(redacted.accessibility, true);
    EXPECT_EQ(privateTab.title, "Report"); // the receiver is unchanged

    for (const std::optional<bool> notPrivate :
         {std::optional<bool>(false), std::optional<bool>()}) {
        ProbeEvent event = chromeTab(8);
        event.isPrivate = notPrivate;
        EXPECT_EQ(event.redactedIfPrivate(), event);
    }
}
