// COMPOUND_TEXT window names: every designation the Compound Text Encoding lists that old
// toolkits write, and input that is cut off or makes no sense.
#include "CompoundText.hpp"

#include <gtest/gtest.h>

using platform::x11::utf8FromCompoundText;

namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::string text;
};

class CompoundText : public ::testing::TestWithParam<Case> {};

TEST_P(CompoundText, ConvertsToUtf8WithoutEscapeBytes) {
    const std::string text = utf8FromCompoundText(GetParam().bytes);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundText,
    ::testing::Values(
        Case{"ascii", "plain title", "plain title"},
        Case{"latin1RightHalfByDefault",
             "Gr\xFC\xDF"
             "e",
             "Gr\u00FC\u00DF"
             "e"},
        Case{"cyrillic", "\x1B-L\xB0\xD2", "\u0410\u0432"},
        Case{"latin2ThenBackToLatin1", "\x1B-B\xB1\x1B-A\xE9", "\u0105\u00E9"},
        Case{"japaneseInGr", "\x1B$)B\xC6\xFC\xCB\xDC", "\u65E5\u672C"},
        Case{"japaneseInGlThenAscii", "\x1B$(B\x46\x7C\x4B\x5C\x1B(B ok", "\u65E5\u672C ok"},
        Case{"chinese", "\x1B$)A\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
        Case{"korean", "\x1B$)C\xC7\xD1\xB1\xB9", "\uD55C\uAD6D"},
        Case{"spaceBetweenDoubleByteCharacters", "\x1B$)B\xC6\xFC \xCB\xDC", "\u65E5 \u672C"},
        Case{"halfwidthKatakana", "\x1B)I\xB1\xB2", "\uFF71\uFF72"},
        Case{"jisRoman", "\x1B(J\\~", "\u00A5\u203E"},
        Case{"utf8Segment", "a\x1B%G\xE2\x82\xAC\x1B%@b", "a\u20ACb"},
        Case{"utf8SegmentNeverClosed", "\x1B%G\xF0\x9F\x98\x80", "\U0001F600"},
        Case{"extendedSegmentIso885915", "\x1B%/1\x80\x8Ciso8859-15\x02\xA4", "\u20AC"},
        Case{"extendedSegmentUtf8", "\x1B%/1\x80\x89utf-8\x02\xC3\xA9", "\u00E9"},
        Case{"directionSequencesAreDropped",
             "\x9B"
             "1]abc\x9B]",
             "abc"},
        Case{"lineFeedKept", "two\nlines", "two\nlines"},
        Case{"escapeCutOffAtEnd", "title\x1B$", "title"},
        Case{"unknownSetGivesReplacement", "\x1B-~\xC1", "\uFFFD"},
        Case{"invalidDoubleByteGivesReplacement", "\x1B$)B\xFF\xFF", "\uFFFD\uFFFD"},
        Case{"c1ControlGivesReplacement",
             "a\x85"
             "b",
             "a\uFFFD"
             "b"},
        Case{"extendedSegmentLongerThanInput", "\x1B%/1\x8F\xFFutf-8\x02x", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
