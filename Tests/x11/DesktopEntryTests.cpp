// Display names from desktop entries; the application id is another client's property.
#include "DesktopEntry.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using platform::freedesktop::desktopEntryIdIgnoringCase;
using platform::freedesktop::desktopEntryName;

class DesktopEntry : public testing::Test {
protected:
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvel-entries-" + std::to_string(::getpid()));

    void SetUp() override {
        std::filesystem::create_directories(root / "share/applications");
        write("share/applications/org.example.Notes.desktop",
              "[Desktop Entry]\nType=Application\nName[de]=Notizen\nName=Notes\n"
              "[Desktop Action New]\nName=New Note\n");
        write("share/applications/org.example.Late.desktop",
              "[Desktop Action Open]\nName=Open\n[Desktop Entry]\nName=Late Name\n");
        write("share/applications/org.example.Windows.desktop",
              "[Desktop Entry]\r\nType=Application\r\nName=Windows Lines\r\n");
        write("secret.desktop", "[Desktop Entry]\nName=Outside\n");
        write("share/applications/org.example.Cut", "[Desktop Entry]\nName=Truncated\n");
        ::setenv("XDG_DATA_HOME", (root / "nowhere").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "share").c_str(), 1);
    }

    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative) << text;
    }
};

TEST_F(DesktopEntry, ReadsTheUnlocalizedNameOfTheMainGroup) {
    EXPECT_EQ(desktopEntryName("org.example.Notes"), "Notes");
    EXPECT_EQ(desktopEntryName("org.example.Late"), "Late Name");
    EXPECT_EQ(desktopEntryName("org.example.Missing"), std::nullopt);
    EXPECT_EQ(desktopEntryName("org.example.Windows"), "Windows Lines"); // CR LF line ends
}

TEST_F(DesktopEntry, IdsThatCouldLeaveTheFolderAreRefused) {
    for (const std::string& id :
         {std::string("../../secret"), std::string("../secret"), std::string(".hidden"),
          std::string(""), std::string("org.example.Cut\0x", 17)}) {
        EXPECT_EQ(desktopEntryName(id), std::nullopt) << id;
    }
}

TEST_F(DesktopEntry, TheEntryOfAnIdInAnotherCase) {
    struct Case {
        const char* id;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"org.example.notes", "org.example.Notes"}, // KWin 5's lower-case class
        {"ORG.EXAMPLE.NOTES", "org.example.Notes"},
        {"org.example.Notes", "org.example.Notes"},
        {"org.example.note", std::nullopt},
        {"org.example.cut", std::nullopt}, // a file without the suffix is no entry
        {"../secret", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktopEntryIdIgnoringCase(c.id), c.entry) << c.id;
    }
}
