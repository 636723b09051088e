// Prints event lines for the JSON Schema check: the documented examples, then generated
// events of every kind, each with any of the fields the field table lets that kind carry.
#include "EventFields.hpp"
#include "ProbeCore/ProbeEvent.hpp"

#include <iostream>
#include <random>

using probe::ProbeEvent;

namespace {

std::mt19937_64 draw(7);

const char* const texts[] = {"", "Terminal", "M\xC3\xBCller \xE2\x80\x94 \"Bericht\"", "a/b\\c\n",
                             "\xFF invalid"};

void fill(std::optional<std::string>& value) {
    value = texts[draw() % std::size(texts)];
}
void fill(std::optional<std::int32_t>& value) {
    value = static_cast<std::int32_t>(draw());
}
void fill(std::optional<bool>& value) {
    value = draw() % 2 == 0;
}
template <typename Value> void fill(Value&) {} // v, type and ts are set apart

// An event of the kind: each field it may carry present or not, each it must carry present.
ProbeEvent sample(ProbeEvent::Kind kind) {
    ProbeEvent event{.type = kind, .ts = static_cast<std::int64_t>(draw())};
    probe::fields::forEach([&](const auto& field, std::size_t) {
        if (probe::fields::contains(field.requiredIn, kind) ||
            (probe::fields::contains(field.kinds, kind) && draw() % 4 != 0)) {
            fill(field.of(event));
        }
    });
    return event.redactedIfPrivate();
}

} // namespace

int main() {
    std::cout
        << R"({"accessibility":true,"ts":1718000000000,"type":"status","v":1})"
           "\n"
        << R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pageTitle":"Quarterly report","pid":4711,"private":false,"title":"Quarterly report","ts":1718000004321,"type":"focus","url":"file:///Users/demo/report/index.html","v":1,"windowId":"37748743"})"
           "\n"
        << R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pid":4711,"private":true,"ts":1718000009876,"type":"focus","v":1})"
           "\n"
        << R"({"idle":true,"ts":1718000300000,"type":"idle","v":1})"
           "\n"
        << R"({"locked":true,"ts":1718000400000,"type":"lock","v":1})"
           "\n";
    for (int i = 0; i < 400; ++i) {
        const auto kind = static_cast<ProbeEvent::Kind>(draw() % 4);
        std::cout << sample(kind).jsonLine() << '\n';
    }
}
