// Prints event lines for the JSON Schema check: the documented examples, then generated
// events of every shape.
#include "ProbeCore/ProbeEvent.hpp"

#include <iostream>
#include <random>

using probe::ProbeEvent;

int main() {
    std::cout
        << R"({"accessibility":true,"ts":1718000000000,"type":"status","v":1})"
           "\n"
        << R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pageTitle":"Quarterly report","pid":4711,"private":false,"title":"Quarterly report","ts":1718000004321,"type":"focus","url":"file:///Users/demo/report/index.html","v":1})"
           "\n"
        << R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pid":4711,"private":true,"ts":1718000009876,"type":"focus","v":1})"
           "\n"
        << R"({"idle":true,"ts":1718000300000,"type":"idle","v":1})"
           "\n"
        << R"({"locked":true,"ts":1718000400000,"type":"lock","v":1})"
           "\n";

    std::mt19937_64 random(7);
    const char* texts[] = {"", "Terminal", "M\xC3\xBCller \xE2\x80\x94 \"Bericht\"", "a/b\\c\n",
                           "\xFF invalid"};
    for (int i = 0; i < 300; ++i) {
        const auto text = [&]() -> std::optional<std::string> {
            const auto pick = random() % 6;
            return pick == 5 ? std::nullopt : std::optional<std::string>(texts[pick]);
        };
        const auto flag = [&]() -> std::optional<bool> {
            const auto pick = random() % 3;
            return pick == 2 ? std::nullopt : std::optional<bool>(pick == 1);
        };
        if (random() % 8 == 0) {
            ProbeEvent presence{.type =
                                    random() % 2 ? ProbeEvent::Kind::idle : ProbeEvent::Kind::lock,
                                .ts = static_cast<std::int64_t>(random())};
            (presence.type == ProbeEvent::Kind::idle ? presence.idle : presence.locked) =
                random() % 2 == 0;
            std::cout << presence.jsonLine() << '\n';
            continue;
        }
        if (random() % 4 == 0) {
            std::cout << ProbeEvent{.type = ProbeEvent::Kind::status,
                                    .ts = static_cast<std::int64_t>(random()),
                                    .accessibility = random() % 2 == 0}
                             .jsonLine()
                      << '\n';
            continue;
        }
        const ProbeEvent event{.type = ProbeEvent::Kind::focus,
                               .ts = static_cast<std::int64_t>(random()),
                               .bundleId = text(),
                               .app = text(),
                               .pid = static_cast<std::int32_t>(random()),
                               .title = text(),
                               .url = text(),
                               .pageTitle = text(),
                               .isPrivate = flag()};
        std::cout << event.redactedIfPrivate().jsonLine() << '\n';
    }
}
