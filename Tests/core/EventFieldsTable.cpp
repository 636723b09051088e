// Writes the field table (EventFields.hpp) as one JSON object per field, for the check that
// the line schema says what the table decides.
#include "EventFields.hpp"

#include <iostream>

namespace {

using probe::ProbeEvent;

void printKinds(probe::fields::Kinds set) {
    std::cout << '[';
    const char* separator = "";
    for (const auto kind : {ProbeEvent::Kind::focus, ProbeEvent::Kind::status,
                            ProbeEvent::Kind::idle, ProbeEvent::Kind::lock}) {
        if (probe::fields::contains(set, kind)) {
            std::cout << separator << '"' << probe::text(kind) << '"';
            separator = ",";
        }
    }
    std::cout << ']';
}

} // namespace

int main() {
    std::cout << std::boolalpha;
    probe::fields::forEach([](const auto& field, std::size_t) {
        std::cout << R"({"key":")" << field.key << R"(","inState":)" << field.inState
                  << R"(,"hiddenIfPrivate":)" << field.hiddenIfPrivate << R"(,"kinds":)";
        printKinds(field.kinds);
        std::cout << R"(,"requiredIn":)";
        printKinds(field.requiredIn);
        std::cout << "}\n";
    });
}
