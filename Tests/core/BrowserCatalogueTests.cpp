#include "ProbeCore/AccessibleBrowsers.hpp"
#include "ProbeCore/Browsers.hpp"

#include <gtest/gtest.h>
#include <tuple>

using namespace probe;

TEST(BrowserCatalogue, FamiliesOfEveryCataloguedIdentifier) {
    for (const char* id :
         {"com.google.Chrome", "com.google.Chrome.beta", "com.microsoft.edgemac",
          "com.brave.Browser", "company.thebrowser.Browser", "com.vivaldi.Vivaldi"}) {
        EXPECT_EQ(Browsers::family(id), BrowserFamily::chromium) << id;
        ASSERT_TRUE(catalogued(id).has_value()) << id;
        EXPECT_EQ(catalogued(id)->text(), id);
    }
    for (const char* id : {"com.apple.Safari", "com.apple.SafariTechnologyPreview"}) {
        EXPECT_EQ(Browsers::family(id), BrowserFamily::safari) << id;
        EXPECT_TRUE(catalogued(id).has_value()) << id;
    }
}

TEST(BrowserCatalogue, MatchesWholeIdentifiersOnly) {
    for (const char* id :
         {"", "com.google.chrome", "com.google.Chrome.canary", "com.google", "com.apple.Safari ",
          " com.apple.Safari", "org.mozilla.firefox", "com.apple.Safari\"\ndo shell script \"id"}) {
        EXPECT_FALSE(Browsers::family(id).has_value()) << id;
        EXPECT_FALSE(catalogued(id).has_value()) << id;
    }
    EXPECT_FALSE(Browsers::family(std::string_view("com.apple.Safari\0x", 18)).has_value());
}

TEST(TabScript, SafariByteForByte) {
    const std::string script =
        Browsers::script(*catalogued("com.apple.Safari"), BrowserFamily::safari);
    EXPECT_EQ(script.size(), 262u);
    EXPECT_EQ(script,
              "with timeout of 2 seconds\n"
              "    tell application id \"com.apple.Safari\"\n"
              "        if (count of windows) is 0 then return \"\"\n"
              "        set t to current tab of front window\n"
              "        return \"unknown\" & linefeed & (URL of t) & linefeed & (name of t)\n"
              "    end tell\n"
              "end timeout");
}

TEST(TabScript, ChromiumByteForByte) {
    const std::string script =
        Browsers::script(*catalogued("com.google.Chrome"), BrowserFamily::chromium);
    EXPECT_EQ(script.size(), 422u);
    EXPECT_EQ(script, "with timeout of 2 seconds\n"
                      "    tell application id \"com.google.Chrome\"\n"
                      "        if (count of windows) is 0 then return \"\"\n"
                      "        set w to front window\n"
                      "        set m to \"unknown\"\n"
                      "        try\n"
                      "            set m to (mode of w) as text\n"
                      "        end try\n"
                      "        if m is \"incognito\" then return \"incognito\"\n"
                      "        set t to active tab of w\n"
                      "        return m & linefeed & (URL of t) & linefeed & (title of t)\n"
                      "    end tell\n"
                      "end timeout");
}

TEST(TabScript, TailFollowsTheFamilyArgument) {
    const auto edge = *catalogued("com.microsoft.edgemac");
    const std::string asSafari = Browsers::script(edge, BrowserFamily::safari);
    EXPECT_EQ(asSafari.size(), 51u + 21u + 195u);
    EXPECT_NE(asSafari.find("tell application id \"com.microsoft.edgemac\"\n"), std::string::npos);
    EXPECT_NE(asSafari.find("current tab of front window"), std::string::npos);
    const std::string asChromium =
        Browsers::script(*catalogued("com.apple.SafariTechnologyPreview"), BrowserFamily::chromium);
    EXPECT_EQ(asChromium.size(), 51u + 33u + 354u);
    EXPECT_TRUE(asChromium.ends_with("    end tell\nend timeout"));
}

// On Linux a browser's tree counts only from its own program's process.
TEST(AccessibleBrowsers, ProgramsOfTheBrowsers) {
    using AccessibleBrowsers::isProgramOf;
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"firefox-esr", "firefox-esr", true},
        {"Firefox-esr", "firefox-esr", true},
        {"org.mozilla.firefox", "firefox", true},
        {"chromium", "chromium", true},
        {"Chromium", "chrome", true},
        {"google-chrome", "chrome", true},
        {"firefox-esr", "python3", false},
        {"chromium", "firefox", false},
        {"org.example.Editor", "firefox", false},
    };
    for (const auto& [id, program, is] : cases) {
        EXPECT_EQ(isProgramOf(id, program), is) << id << " " << program;
    }
}
