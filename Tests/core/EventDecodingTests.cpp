// Reading event lines: every rule, every failure reason, and hostile input.
#include "ProbeCore/ProbeEvent.hpp"

#include <gtest/gtest.h>

using probe::DecodingError;
using probe::ProbeEvent;
using Kind = ProbeEvent::Kind;
using Reason = DecodingError::Reason;

TEST(EventDecoding, ReadsEveryFieldAndIgnoresUnknownKeys) {
    const ProbeEvent event = ProbeEvent::decode(
        R"({"extra":{"nested":[1,2,{"v":"no"}]},"accessibility":false,"app":"A","bundleId":"b.c","pageTitle":"P","pid":-1,"private":true,"title":"T","ts":-7,"type":"focus","url":"u","v":9})");
    EXPECT_EQ(event.v, 9); // stored unchanged, not checked against the protocol version
    EXPECT_EQ(event.type, Kind::focus);
    EXPECT_EQ(event.ts, -7);
    EXPECT_EQ(event.bundleId, "b.c");
    EXPECT_EQ(event.app, "A");
    EXPECT_EQ(event.pid, -1);
    EXPECT_EQ(event.title, "T");
    EXPECT_EQ(event.url, "u");
    EXPECT_EQ(event.pageTitle, "P");
    EXPECT_EQ(event.isPrivate, true);
    EXPECT_EQ(event.accessibility, false);
}

TEST(EventDecoding, NullOrMissingOptionalKeysAreAbsent) {
    const ProbeEvent event = ProbeEvent::decode(
        R"({"v":1,"type":"status","ts":5,"title":null,"pid":null,"private":null,"app":""})");
    EXPECT_FALSE(event.title.has_value());
    EXPECT_FALSE(event.pid.has_value());
    EXPECT_FALSE(event.isPrivate.has_value());
    EXPECT_FALSE(event.bundleId.has_value());
    EXPECT_EQ(event.app, ""); // empty is present
}

TEST(EventDecoding, AcceptsWhitespaceIntegralFloatsAndUnicodeEscapes) {
    const ProbeEvent event =
        ProbeEvent::decode(" {\"v\" : 1.0, \"type\":\"focus\",\n\"ts\":1e3, \"pid\":2147483647, "
                           "\"title\":\"\\u00fc\\ud83d\\ude00\\/\"} ");
    EXPECT_EQ(event.v, 1);
    EXPECT_EQ(event.ts, 1000);
    EXPECT_EQ(event.pid, 2147483647);
    EXPECT_EQ(event.title, "\xC3\xBC\xF0\x9F\x98\x80/");
}

TEST(EventDecoding, ExtremeIntegersFit) {
    const ProbeEvent event = ProbeEvent::decode(
        R"({"v":-9223372036854775808,"type":"focus","ts":9223372036854775807,"pid":-2147483648})");
    EXPECT_EQ(event.v, INT64_MIN);
    EXPECT_EQ(event.ts, INT64_MAX);
    EXPECT_EQ(event.pid, INT32_MIN);
}

struct FailureCase {
    const char* name;
    std::string line;
    Reason reason;
    const char* key;
};

class DecodingFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DecodingFailure, NamesKeyAndReason) {
    try {
        (void)ProbeEvent::decode(GetParam().line);
        FAIL() << "decoded " << GetParam().line;
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.reason(), GetParam().reason) << error.what();
        EXPECT_EQ(error.key(), GetParam().key) << error.what();
        EXPECT_NE(std::string(error.what()).find(probe::text(GetParam().reason)),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DecodingFailure,
    testing::Values(
        FailureCase{"missingVersion", R"({"type":"focus","ts":1})", Reason::keyNotFound, "v"},
        FailureCase{"missingType", R"({"v":1,"ts":1})", Reason::keyNotFound, "type"},
        FailureCase{"missingTimestamp", R"({"v":1,"type":"focus"})", Reason::keyNotFound, "ts"},
        FailureCase{"nullVersion", R"({"v":null,"type":"focus","ts":1})", Reason::valueNotFound,
                    "v"},
        FailureCase{"nullType", R"({"v":1,"type":null,"ts":1})", Reason::valueNotFound, "type"},
        FailureCase{"kindLetterCase", R"({"v":1,"type":"Focus","ts":1})", Reason::dataCorrupted,
                    "type"},
        FailureCase{"kindUnknown", R"({"v":1,"type":"blur","ts":1})", Reason::dataCorrupted,
                    "type"},
        FailureCase{"kindNotText", R"({"v":1,"type":1,"ts":1})", Reason::typeMismatch, "type"},
        FailureCase{"versionAsText", R"({"v":"1","type":"focus","ts":1})", Reason::typeMismatch,
                    "v"},
        FailureCase{"versionTooLarge", R"({"v":9223372036854775808,"type":"focus","ts":1})",
                    Reason::dataCorrupted, "v"},
        FailureCase{"timestampFraction", R"({"v":1,"type":"focus","ts":1.5})",
                    Reason::dataCorrupted, "ts"},
        FailureCase{"timestampHuge", R"({"v":1,"type":"focus","ts":1e300})", Reason::dataCorrupted,
                    "ts"},
        FailureCase{"pidTooLarge", R"({"v":1,"type":"focus","ts":1,"pid":2147483648})",
                    Reason::dataCorrupted, "pid"},
        FailureCase{"pidTooSmall", R"({"v":1,"type":"focus","ts":1,"pid":-2147483649})",
                    Reason::dataCorrupted, "pid"},
        FailureCase{"pidAsBoolean", R"({"v":1,"type":"focus","ts":1,"pid":true})",
                    Reason::typeMismatch, "pid"},
        FailureCase{"titleAsNumber", R"({"v":1,"type":"focus","ts":1,"title":3})",
                    Reason::typeMismatch, "title"},
        FailureCase{"urlAsObject", R"({"v":1,"type":"focus","ts":1,"url":{}})",
                    Reason::typeMismatch, "url"},
        FailureCase{"privateAsNumber", R"({"v":1,"type":"focus","ts":1,"private":1})",
                    Reason::typeMismatch, "private"},
        FailureCase{"accessibilityAsText",
                    R"({"v":1,"type":"status","ts":1,"accessibility":"true"})",
                    Reason::typeMismatch, "accessibility"},
        FailureCase{"firstFailureInFieldOrder",
                    R"({"title":3,"pid":"x","v":1,"type":"focus","ts":1})", Reason::typeMismatch,
                    "pid"},
        FailureCase{"keysAreCaseSensitive", R"({"V":1,"type":"focus","ts":1})", Reason::keyNotFound,
                    "v"},
        FailureCase{"emptyLine", "", Reason::dataCorrupted, ""},
        FailureCase{"notAnObject", "[1,2]", Reason::dataCorrupted, ""},
        FailureCase{"bareNumber", "1", Reason::dataCorrupted, ""},
        FailureCase{"malformed", R"({"v":1,"type":"focus","ts":1)", Reason::dataCorrupted, ""},
        FailureCase{"trailingGarbage", R"({"v":1,"type":"focus","ts":1}x)", Reason::dataCorrupted,
                    ""},
        FailureCase{"twoObjects", R"({"v":1,"type":"focus","ts":1}{})", Reason::dataCorrupted, ""},
        FailureCase{"invalidUtf8InString", "{\"v\":1,\"type\":\"focus\",\"ts\":1,\"app\":\"\xFF\"}",
                    Reason::dataCorrupted, ""},
        FailureCase{"rawControlCharacter", "{\"v\":1,\"type\":\"focus\",\"ts\":1,\"app\":\"a\nb\"}",
                    Reason::dataCorrupted, ""},
        FailureCase{"deepNesting",
                    "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}",
                    Reason::keyNotFound, "v"},
        FailureCase{"deepUnclosedNesting", std::string(1000000, '['), Reason::dataCorrupted, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventDecoding, HugeTextIsReadInFull) {
    const std::string title(8 << 20, 'a');
    const ProbeEvent event =
        ProbeEvent::decode(R"({"v":1,"type":"focus","ts":1,"title":")" + title + "\"}");
    EXPECT_EQ(event.title->size(), title.size());
}
