#include "ProbeCore/ProbeEvent.hpp"

#include "EventFields.hpp"
#include "ProbeCore/Text.hpp"

#include <utility>

namespace probe {
namespace {

bool sameValue(const std::optional<std::string>& lhs, const std::optional<std::string>& rhs) {
    if (lhs.has_value() != rhs.has_value()) {
        return false;
    }
    return !lhs || canonicallyEquivalent(*lhs, *rhs);
}

template <typename T> bool sameValue(const T& lhs, const T& rhs) {
    return lhs == rhs;
}

// Every field that belongs to the state: all but ts.
bool sameState(const ProbeEvent& lhs, const ProbeEvent& rhs) {
    bool same = true;
    fields::forEach([&](const auto& field, std::size_t) {
        if (field.inState && same) {
            same = sameValue(field.of(lhs), field.of(rhs));
        }
    });
    return same;
}

} // namespace

bool operator==(const ProbeEvent& lhs, const ProbeEvent& rhs) {
    return lhs.ts == rhs.ts && sameState(lhs, rhs);
}

// The same result as comparing two copies with ts set to 0, without the copies.
bool ProbeEvent::hasSameState(const ProbeEvent& as) const {
    return sameState(*this, as);
}

ProbeEvent ProbeEvent::redactedIfPrivate() const {
    return isPrivate == true ? withoutWindowNames() : *this;
}

ProbeEvent ProbeEvent::withoutWindowNames() const {
    ProbeEvent copy = *this;
    fields::forEach([&](const auto& field, std::size_t) {
        auto& value = field.of(copy);
        if constexpr (requires { value.reset(); }) { // only optional fields can be hidden
            if (field.hiddenIfPrivate) {
                value.reset();
            }
        }
    });
    return copy;
}

std::string_view text(ProbeEvent::Kind kind) {
    switch (kind) {
    case ProbeEvent::Kind::focus:
        return "focus";
    case ProbeEvent::Kind::status:
        return "status";
    case ProbeEvent::Kind::idle:
        return "idle";
    case ProbeEvent::Kind::lock:
        return "lock";
    }
    return "focus";
}

std::optional<ProbeEvent::Kind> kindFromText(std::string_view text) {
    if (text == "focus") {
        return ProbeEvent::Kind::focus;
    }
    if (text == "status") {
        return ProbeEvent::Kind::status;
    }
    if (text == "idle") {
        return ProbeEvent::Kind::idle;
    }
    if (text == "lock") {
        return ProbeEvent::Kind::lock;
    }
    return std::nullopt;
}

} // namespace probe
