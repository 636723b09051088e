// The exact bytes of the event line.
#include "ProbeCore/ProbeEvent.hpp"

#include <gtest/gtest.h>

using probe::ProbeEvent;
using Kind = ProbeEvent::Kind;

TEST(EventLine, DocumentedExamplesByteForByte) {
    const ProbeEvent status{.type = Kind::status, .ts = 1718000000000, .accessibility = true};
    EXPECT_EQ(status.jsonLine(),
              R"({"accessibility":true,"ts":1718000000000,"type":"status","v":1})");

    const ProbeEvent normal{.type = Kind::focus,
                            .ts = 1718000004321,
                            .bundleId = "com.google.Chrome",
                            .app = "Google Chrome",
                            .pid = 4711,
                            .title = "Quarterly report",
                            .url = "file:///Users/demo/report/index.html",
                            .pageTitle = "Quarterly report",
                            .isPrivate = false};
    EXPECT_EQ(
        normal.jsonLine(),
        R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pageTitle":"Quarterly report","pid":4711,"private":false,"title":"Quarterly report","ts":1718000004321,"type":"focus","url":"file:///Users/demo/report/index.html","v":1})");

    ProbeEvent privateWindow = normal;
    privateWindow.ts = 1718000009876;
    privateWindow.isPrivate = true;
    EXPECT_EQ(
        privateWindow.redactedIfPrivate().jsonLine(),
        R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pid":4711,"private":true,"ts":1718000009876,"type":"focus","v":1})");
}

struct LineCase {
    const char* name;
    ProbeEvent event;
    const char* line;
};

class Line : public testing::TestWithParam<LineCase> {};

TEST_P(Line, IsExact) {
    EXPECT_EQ(GetParam().event.jsonLine(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    testing::Values(
        LineCase{"minimal", ProbeEvent{.type = Kind::focus, .ts = 0},
                 R"({"ts":0,"type":"focus","v":1})"},
        LineCase{"falseIsWritten",
                 ProbeEvent{.type = Kind::status, .ts = 1, .accessibility = false},
                 R"({"accessibility":false,"ts":1,"type":"status","v":1})"},
        LineCase{"emptyTitle", ProbeEvent{.type = Kind::focus, .ts = 2, .pid = 1, .title = ""},
                 R"({"pid":1,"title":"","ts":2,"type":"focus","v":1})"},
        LineCase{"extremeIntegers",
                 ProbeEvent{.type = Kind::focus, .ts = INT64_MIN, .pid = INT32_MAX},
                 R"({"pid":2147483647,"ts":-9223372036854775808,"type":"focus","v":1})"},
        LineCase{"solidusBareQuoteAndBackslashEscaped",
                 ProbeEvent{.type = Kind::focus, .ts = 3, .title = "a/b \"c\" \\d"},
                 R"({"title":"a/b \"c\" \\d","ts":3,"type":"focus","v":1})"},
        LineCase{"controlCharactersEscaped",
                 ProbeEvent{.type = Kind::focus,
                            .ts = 4,
                            .title = std::string("l1\nl2\r\t\x01\x1f\0", 10)},
                 R"({"title":"l1\nl2\r\t\u0001\u001f\u0000","ts":4,"type":"focus","v":1})"},
        LineCase{
            "utf8Unescaped",
            ProbeEvent{.type = Kind::focus, .ts = 5, .app = "M\xC3\xBCller \xF0\x9F\x98\x80"},
            "{\"app\":\"M\xC3\xBCller \xF0\x9F\x98\x80\",\"ts\":5,\"type\":\"focus\",\"v\":1}"},
        LineCase{"invalidUtf8Replaced",
                 ProbeEvent{.type = Kind::focus,
                            .ts = 6,
                            .title = "a\xFF"
                                     "b\xE2\x82"
                                     "c\xED\xA0\x80"},
                 "{\"title\":\"a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD"
                 "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"ts\":6,\"type\":\"focus\",\"v\":1}"},
        LineCase{"versionFromField",
                 [] {
                     ProbeEvent e{.type = Kind::focus, .ts = 7};
                     e.v = -3;
                     return e;
                 }(),
                 R"({"ts":7,"type":"focus","v":-3})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventLine, AllKeysInAscendingOrderAndNoRawLineBreak) {
    const ProbeEvent full{.type = Kind::focus,
                          .ts = 9,
                          .bundleId = "b",
                          .app = "a",
                          .pid = 1,
                          .title = "t\r\n",
                          .url = "u",
                          .pageTitle = "p",
                          .isPrivate = false,
                          .accessibility = true};
    EXPECT_EQ(
        full.jsonLine(),
        R"({"accessibility":true,"app":"a","bundleId":"b","pageTitle":"p","pid":1,"private":false,"title":"t\r\n","ts":9,"type":"focus","url":"u","v":1})");
}

TEST(EventLine, LongTextIsWrittenInFull) {
    const std::string title(1 << 20, 'x');
    const ProbeEvent event{.type = Kind::focus, .ts = 1, .title = title};
    EXPECT_EQ(event.jsonLine().size(),
              title.size() + std::string(R"({"title":"","ts":1,"type":"focus","v":1})").size());
}
