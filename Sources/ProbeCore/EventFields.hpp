// The fields of an event line, in one table that the encoder, the decoder and the state
// comparison all walk: a new field is added here and nowhere else.
#pragma once

#include "ProbeCore/ProbeEvent.hpp"

#include <string_view>
#include <tuple>

namespace probe::fields {

// One member of ProbeEvent, its key in the line, and whether it is part of the state that
// repeat suppression compares (every field but the timestamp).
template <auto Member> struct Field {
    std::string_view key;
    bool inState = true;

    static auto& of(ProbeEvent& event) { return event.*Member; }
    static const auto& of(const ProbeEvent& event) { return event.*Member; }
};

// In field order: decoding reports the first failure in this order.
inline constexpr std::tuple all{
    Field<&ProbeEvent::v>{"v"},
    Field<&ProbeEvent::type>{"type"},
    Field<&ProbeEvent::ts>{"ts", false},
    Field<&ProbeEvent::bundleId>{"bundleId"},
    Field<&ProbeEvent::app>{"app"},
    Field<&ProbeEvent::pid>{"pid"},
    Field<&ProbeEvent::title>{"title"},
    Field<&ProbeEvent::url>{"url"},
    Field<&ProbeEvent::pageTitle>{"pageTitle"},
    Field<&ProbeEvent::isPrivate>{"private"},
    Field<&ProbeEvent::accessibility>{"accessibility"},
    Field<&ProbeEvent::idle>{"idle"},
    Field<&ProbeEvent::locked>{"locked"},
};

inline constexpr std::size_t count = std::tuple_size_v<decltype(all)>;

// Calls visit(field, index) for every field, in field order.
template <typename Visit> constexpr void forEach(Visit&& visit) {
    [&]<std::size_t... index>(std::index_sequence<index...>) {
        (visit(std::get<index>(all), index), ...);
    }
    (std::make_index_sequence<count>{});
}

} // namespace probe::fields
