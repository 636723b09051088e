// decode(jsonLine(e)) == e over generated events.
#include "ProbeCore/ProbeEvent.hpp"

#include <gtest/gtest.h>
#include <random>

using probe::ProbeEvent;

namespace {

// Pieces that stress the encoder: non-ASCII, every control character, JSON specials,
// combining marks, the empty text.
const std::vector<std::string> pieces = {"",
                                         "a",
                                         "/",
                                         "\"",
                                         "\\",
                                         "\n",
                                         "\r\n",
                                         "\t",
                                         std::string(1, '\0'),
                                         "\x01",
                                         "\x1f",
                                         "\x7f",
                                         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
                                         "e\xCC\x81",
                                         "\xE2\x80\xA8",
                                         "\xF0\x9F\x98\x80",
                                         "\xEF\xBB\xBF",
                                         "</script>",
                                         "\\u0000",
                                         "{\"v\":2}",
                                         " ",
                                         "\xE3\x80\x80"};

std::optional<std::string> someText(std::mt19937_64& random) {
    if (random() % 4 == 0) {
        return std::nullopt;
    }
    std::string text;
    const auto count = random() % 6;
    for (std::uint64_t i = 0; i < count; ++i) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

template <typename T> T extreme(std::mt19937_64& random) {
    const T values[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), 0, -1, 1,
                        static_cast<T>(random())};
    return values[random() % std::size(values)];
}

std::optional<bool> someFlag(std::mt19937_64& random) {
    switch (random() % 3) {
    case 0:
        return std::nullopt;
    case 1:
        return false;
    default:
        return true;
    }
}

} // namespace

TEST(RoundTrip, DecodingTheLineGivesAnEqualEvent) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 5000; ++i) {
        ProbeEvent event{.type = random() % 2 ? ProbeEvent::Kind::focus : ProbeEvent::Kind::status,
                         .ts = extreme<std::int64_t>(random),
                         .bundleId = someText(random),
                         .app = someText(random),
                         .pid = random() % 4
                                    ? std::optional<std::int32_t>(extreme<std::int32_t>(random))
                                    : std::nullopt,
                         .title = someText(random),
                         .url = someText(random),
                         .pageTitle = someText(random),
                         .isPrivate = someFlag(random),
                         .accessibility = someFlag(random)};
        event.v = random() % 8 ? 1 : extreme<std::int64_t>(random);
        const std::string line = event.jsonLine();
        ASSERT_EQ(line.find('\n'), std::string::npos) << line;
        ASSERT_EQ(line.find('\r'), std::string::npos) << line;
        const ProbeEvent decoded = ProbeEvent::decode(line);
        ASSERT_EQ(decoded, event) << line;
        ASSERT_EQ(decoded.jsonLine(), line);
    }
}

TEST(RoundTrip, InvalidUtf8ComesBackAsItsRepairedForm) {
    const ProbeEvent event{.type = ProbeEvent::Kind::focus,
                           .ts = 1,
                           .bundleId = "\xC0\xAF",
                           .pid = 1,
                           .title = "ok\xF5"};
    const ProbeEvent decoded = ProbeEvent::decode(event.jsonLine());
    EXPECT_EQ(decoded.bundleId, "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decoded.title, "ok\xEF\xBF\xBD");
    EXPECT_EQ(decoded, event); // what the line shows is what the state compares as
}
