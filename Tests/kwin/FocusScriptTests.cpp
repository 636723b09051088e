#include "FocusScript.hpp"
#include "ScriptRecords.hpp"
#include "WindowReport.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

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

// The shared folder of records is used only when it is the user's own and closed to others.
TEST(ScriptRecords, AFolderThatIsNotPrivateIsNotUsedAndSaysWhy) {
    namespace fs = std::filesystem;
    const fs::path runtime =
        fs::temp_directory_path() / ("orvel-records-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path folder = runtime / "orvel-probe";

    RecordFolder made = recordFolder(); // made, 0700
    EXPECT_EQ(made.path, folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    EXPECT_FALSE(recordFolder().path.has_value());
    EXPECT_EQ(recordFolder().problem, "für andere zugänglich");
    fs::remove(folder);
    fs::create_directory_symlink(runtime, folder);
    EXPECT_FALSE(recordFolder().path.has_value());
    EXPECT_EQ(recordFolder().problem, "ein Verweis");

    const auto own = privateScriptFolder();
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(fs::status(*own).permissions() & fs::perms::all, fs::perms::owner_all);

    fs::remove_all(runtime);
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// Records are named after unique bus names; nothing else in the folder is taken for one.
TEST(ScriptRecords, OtherRecordsAreUniqueNamesOnly) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("orvel-others-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    EXPECT_EQ(recordKey(":1.42"), "1.42");
    EXPECT_EQ(scriptName("1.42"), "orvel-probe-1.42");
    for (const char* name : {"kwin-1.42.js", "kwin-1.7.js", "kwin-.js", "kwin-1.7';x.js",
                             "other.js", "kwin-1.8.txt"}) {
        std::ofstream(folder / name).put('x');
    }
    auto keys = otherRecords(folder.string(), "1.42");
    EXPECT_EQ(keys, std::vector<std::string>{"1.7"});
    EXPECT_EQ(recordPath(folder.string(), "1.7"), (folder / "kwin-1.7.js").string());
    fs::remove_all(folder);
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

// A private window's caption is cleared, whatever the helper sent.
TEST(WindowReport, APrivateWindowHasNoCaption) {
    struct Case {
        const char* text;
        const char* caption;
    };
    for (const Case& c : {
             Case{R"({"window":{"id":"a","app":"firefox","caption":"","pid":7,"private":true}})",
                  ""},
             // A helper that sent the title all the same: it goes no further.
             Case{R"({"window":{"id":"a","app":"firefox","caption":"Bank","private":true}})", ""},
             Case{R"({"window":{"id":"a","app":"firefox","caption":"Bank","private":false}})",
                  "Bank"},
             // A helper that tells nothing of privacy (KWin's script, an older extension).
             Case{R"({"window":{"id":"a","app":"firefox","caption":"Bank"}})", "Bank"},
         }) {
        const auto report = parseReport(c.text);
        ASSERT_TRUE(report && report->window) << c.text;
        EXPECT_EQ(report->window->caption, c.caption) << c.text;
    }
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
             R"({"window":{"id":"a","app":"a","caption":"t","private":1}})",
             R"({"window":{"id":"a","app":"a","caption":"t","private":"true"}})",
             R"({"window":{"id":"a","app":"a","caption":"t")",
         }) {
        EXPECT_FALSE(parseReport(text).has_value()) << text;
    }
}

} // namespace
} // namespace platform::dbus
