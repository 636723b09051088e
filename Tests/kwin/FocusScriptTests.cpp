#include "FocusScript.hpp"
#include "WindowReport.hpp"

#include <gtest/gtest.h>

namespace platform::kwin {
namespace {

TEST(FocusScript, NamesTheProbesUniqueNameAndNothingElse) {
    const auto script = focusScript(":1.42");
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(script->find(R"(var service = ":1.42";)"), std::string::npos);
    EXPECT_EQ(script->find("__PROBE_SERVICE__"), std::string::npos);
    // Anything but a unique name could end the string and become code in KWin.
    for (const char* name : {"", ":", "org.kde.KWin", ":1.2\";workspace.x=1;\"", "1.42"}) {
        EXPECT_FALSE(focusScript(name).has_value()) << name;
    }
}

} // namespace
} // namespace platform::kwin

namespace platform::dbus {
namespace {

TEST(WindowReport, ReadsAWindow) {
    const auto report = parseReport(
        R"({"window":{"id":"{5b2}","app":"org.kde.dolphin","caption":"Home — Dolphin","pid":77}})");
    ASSERT_TRUE(report && report->window);
    EXPECT_EQ(report->window->id, "{5b2}");
    EXPECT_EQ(report->window->application, "org.kde.dolphin");
    EXPECT_EQ(report->window->caption, "Home — Dolphin");
    EXPECT_EQ(report->window->pid, 77);
}

TEST(WindowReport, ReadsNoWindowAndAnUnknownPid) {
    const auto none = parseReport(R"({"window":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->window);
    const auto withoutPid = parseReport(R"({"window":{"id":"a","app":"","caption":"","pid":0}})");
    ASSERT_TRUE(withoutPid && withoutPid->window);
    EXPECT_EQ(withoutPid->window->pid, 0);
}

TEST(WindowReport, RefusesWhatIsNotAReport) {
    for (const char* text : {
             "",
             "null",
             "[]",
             "{}",
             R"({"window":1})",
             R"({"window":{}})",
             R"({"window":{"id":"","app":"a","caption":"t"}})",
             R"({"window":{"id":"a","app":1,"caption":"t"}})",
             R"({"window":{"id":"a","app":"a","caption":"t","pid":-1}})",
             R"({"window":{"id":"a","app":"a","caption":"t","pid":4294967296}})",
             R"({"window":{"id":"a","app":"a","caption":"t","pid":"7"}})",
             R"({"window":{"id":"a","app":"a","caption":"t")",
         }) {
        EXPECT_FALSE(parseReport(text).has_value()) << text;
    }
}

} // namespace
} // namespace platform::dbus
