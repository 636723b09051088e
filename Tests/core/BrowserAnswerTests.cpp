#include "ProbeCore/Browsers.hpp"

#include <gtest/gtest.h>

using namespace probe;

namespace {
const std::nullopt_t none = std::nullopt;
}

struct AnswerCase {
    const char* name;
    std::string answer;
    BrowserInfo expected;
};

class TabAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(TabAnswer, Parses) {
    const BrowserInfo info = Browsers::parse(GetParam().answer);
    EXPECT_EQ(info.url, GetParam().expected.url);
    EXPECT_EQ(info.pageTitle, GetParam().expected.pageTitle);
    EXPECT_EQ(info.isPrivate, GetParam().expected.isPrivate);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TabAnswer,
    testing::Values(
        AnswerCase{"empty", "", {}}, AnswerCase{"incognito", "incognito", {none, none, true}},
        AnswerCase{"incognitoIgnoresTab", "incognito\nhttps://x\nT", {none, none, true}},
        AnswerCase{"normalAlone", "normal", {none, none, false}},
        AnswerCase{"normalWithFeed", "normal\n", {none, none, false}},
        AnswerCase{"normalTab",
                   "normal\nhttps://a.example/\nA page",
                   {"https://a.example/", "A page", false}},
        AnswerCase{"unknownTab", "unknown\nhttps://a/\nT", {"https://a/", "T", none}},
        AnswerCase{"otherMode", "app\nhttps://a/\nT", {"https://a/", "T", none}},
        AnswerCase{"modeLetterCase", "Normal\nu\nt", {"u", "t", none}},
        AnswerCase{"modeTrailingSpace", "normal \nu\nt", {"u", "t", none}},
        AnswerCase{"incognitoTrailingSpace", "incognito \nu\nt", {"u", "t", none}},
        AnswerCase{"emptyModeWinsOverTab", "\nhttps://a/\nT", {}},
        AnswerCase{"addressOfSpaces", "unknown\n   \nT", {none, "T", none}},
        AnswerCase{"addressTrimmed", "unknown\n \t https://a/ \r\nT", {"https://a/", "T", none}},
        AnswerCase{
            "titleOverThreeLines", "unknown\nu\nfirst\n\nthird", {"u", "first  third", none}},
        AnswerCase{"titleTrailingFeed", "unknown\nu\nTitle\n", {"u", "Title", none}},
        AnswerCase{"titleOnlyBlankLines", "unknown\nu\n\n\n", {"u", none, none}},
        AnswerCase{"unicodeSpacesTrimmed",
                   "normal\n\xE3\x80\x80u\xC2\xA0\n\xE2\x80\xA9T\xC2\x85",
                   {"u", "T", false}},
        AnswerCase{"innerSpacesKept", "unknown\nu\n  a \t b  ", {"u", "a \t b", none}},
        AnswerCase{"carriageReturnsNotSplit", "unknown\nu\r\nT\r", {"u", "T", none}},
        AnswerCase{"onlyMode", "unknown", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabAnswer, EqualityIsFieldByField) {
    EXPECT_EQ(Browsers::parse("normal\nu\nt"), (BrowserInfo{"u", "t", false}));
    EXPECT_NE(Browsers::parse("unknown\nu\nt"), (BrowserInfo{"u", "t", false}));
    EXPECT_NE((BrowserInfo{"", none, none}), BrowserInfo{});
    EXPECT_EQ(Browsers::parse(""), BrowserInfo{});
}

TEST(NonEmpty, TrimsOrGivesAbsent) {
    EXPECT_EQ(Browsers::nonEmpty(" x "), "x");
    EXPECT_EQ(Browsers::nonEmpty("\xE2\x80\x83\xE2\x80\xA8"), none);
    EXPECT_EQ(Browsers::nonEmpty(""), none);
    EXPECT_EQ(Browsers::nonEmpty("\xE2\x80\x8B"), "\xE2\x80\x8B"); // U+200B is not white space
}
