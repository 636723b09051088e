#include "ProbeCore/Text.hpp"

#include <gtest/gtest.h>
#if defined(ORVEL_TEST_AGAINST_UTF8PROC)
#include <utf8proc.h>
#endif

using namespace probe;

struct RepairCase {
    const char* name;
    std::string input;
    std::string expected;
};

class Utf8Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Utf8Repair, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(repairedUtf8(GetParam().input), GetParam().expected);
    EXPECT_EQ(isValidUtf8(GetParam().input), GetParam().input == GetParam().expected);
    EXPECT_TRUE(isValidUtf8(repairedUtf8(GetParam().input)));
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Repair,
    testing::Values(RepairCase{"ascii", "plain", "plain"},
                    RepairCase{"valid", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
                               "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
                    RepairCase{"embeddedNul", std::string("a\0b", 3), std::string("a\0b", 3)},
                    RepairCase{"loneContinuation", "a\x80z", "a" + fffd + "z"},
                    RepairCase{"overlong", "\xC0\xAF", fffd + fffd},
                    RepairCase{"truncatedThreeByte", "\xE2\x82z", fffd + "z"},
                    RepairCase{"truncatedAtEnd", "z\xF0\x9F\x98", "z" + fffd},
                    RepairCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                    RepairCase{"aboveUnicode", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                    RepairCase{"invalidLead", "\xFF\xFE", fffd + fffd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanonicalEquivalence, PrecomposedEqualsDecomposed) {
    EXPECT_TRUE(canonicallyEquivalent("\xC3\xA9", "e\xCC\x81"));                     // é
    EXPECT_TRUE(canonicallyEquivalent("\xE1\xB8\x8D\xCC\x87", "d\xCC\x87\xCC\xA3")); // mark order
    EXPECT_TRUE(canonicallyEquivalent("\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1"));  // Hangul
    EXPECT_FALSE(canonicallyEquivalent("\xC3\xA9", "e"));
    EXPECT_FALSE(canonicallyEquivalent("abc", "abd"));
    EXPECT_FALSE(canonicallyEquivalent("\xEF\xAC\x81", "fi")); // compatibility, not canonical
    EXPECT_TRUE(
        canonicallyEquivalent(std::string("a\0\xC3\xA9", 4), std::string("a\0e\xCC\x81", 5)));
    EXPECT_FALSE(canonicallyEquivalent(std::string("a\0x", 3), std::string("a\0y", 3)));
    EXPECT_TRUE(canonicallyEquivalent("\xFF", "\xEF\xBF\xBD"));
}

TEST(WhiteSpace, ExactlyTheControlsNextLineAndSeparators) {
    for (const char32_t c :
         {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
          U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(isWhiteSpaceOrNewline(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U'a', U'\0', U'\u0008', U'\u000E', U'\u001C', U'\u001F', U'\u200B',
                             U'\u180E', U'\uFEFF', U'\u0084', char32_t{0x110000}}) {
        EXPECT_FALSE(isWhiteSpaceOrNewline(c)) << static_cast<unsigned>(c);
    }
}

#if defined(ORVEL_TEST_AGAINST_UTF8PROC)
// The table must be exactly the controls, NEXT LINE and the separator categories of the
// Unicode data that utf8proc carries.
TEST(WhiteSpace, TableMatchesTheUnicodeCategoriesForEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
        const bool expected = (c >= 0x09 && c <= 0x0D) || c == 0x85 ||
                              category == UTF8PROC_CATEGORY_ZS ||
                              category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
        ASSERT_EQ(isWhiteSpaceOrNewline(c), expected) << static_cast<unsigned>(c);
    }
}
#endif

TEST(WhiteSpace, TrimsBothEndsOnly) {
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines(" \t a  b \r\n"), "a  b");
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines("\xE3\x80\x80x\xE2\x80\xA8"), "x");
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines("\xC2\xA0\xC2\x85"), "");
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines(""), "");
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines(" \xFF "), "\xFF"); // invalid bytes are content
    EXPECT_EQ(trimmedWhiteSpaceAndNewlines("\xE2\x80\x8B"), "\xE2\x80\x8B"); // zero width: kept
}

TEST(Utf16Conversion, PairsBecomeCodePointsAndLoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(utf8FromUtf16(u""), "");
    EXPECT_EQ(utf8FromUtf16(u"A\u00e4\u20ac"), "A\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8FromUtf16(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
    const char16_t loneHigh[] = {u'x', 0xD83D, u'y'};
    EXPECT_EQ(utf8FromUtf16({loneHigh, 3}), "x\xEF\xBF\xBDy");
    const char16_t loneLowThenHighAtEnd[] = {0xDE00, u'z', 0xD83D};
    EXPECT_EQ(utf8FromUtf16({loneLowThenHighAtEnd, 3}), "\xEF\xBF\xBDz\xEF\xBF\xBD");
    const char16_t reversedPair[] = {0xDE00, 0xD83D};
    EXPECT_EQ(utf8FromUtf16({reversedPair, 2}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(isValidUtf8(utf8FromUtf16({reversedPair, 2})));
}

TEST(Latin1Fallback, KeepsUtf8AndDecodesEverythingElseAsLatin1) {
    EXPECT_EQ(utf8FromUtf8OrLatin1("M\xC3\xBCller"), "M\xC3\xBCller");
    EXPECT_EQ(utf8FromUtf8OrLatin1("M\xFCller"), "M\xC3\xBCller");
    EXPECT_EQ(utf8FromUtf8OrLatin1("\xA9 2026 \xE9t\xE9"), "\xC2\xA9 2026 \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8FromUtf8OrLatin1(""), "");
}
