// The fields of an event line, in one table that the encoder, the decoder, the state
// comparison and the redaction of private windows all walk: a new field is added here, and in
// the schema and protocol.md that document it.
#pragma once

#include "ProbeCore/ProbeEvent.hpp"

#include <initializer_list>
#include <string_view>
#include <tuple>

namespace probe::fields {

// A set of line kinds.
using Kinds = unsigned;
constexpr Kinds kindsOf(std::initializer_list<ProbeEvent::Kind> kinds) {
    Kinds set = 0;
    for (const auto kind : kinds) {
        set |= 1U << static_cast<unsigned>(kind);
    }
    return set;
}
constexpr bool contains(Kinds set, ProbeEvent::Kind kind) {
    return (set & (1U << static_cast<unsigned>(kind))) != 0;
}
using enum ProbeEvent::Kind;
inline constexpr Kinds everyKind = kindsOf({focus, status, idle, lock});

// One member of ProbeEvent and every decision about it: its key in the line, whether it is
// part of the state that repeat suppression compares, whether a private window's line leaves
// it out, which kinds of line may carry it and which must. The line schema
// (docs/event-line.schema.json) says the same; the event-line-schema-fields test holds them
// together.
template <auto Member> struct Field {
    std::string_view key;
    bool inState = true;
    bool hiddenIfPrivate = false;
    Kinds kinds = kindsOf({focus});
    Kinds requiredIn = 0;

    static auto& of(ProbeEvent& event) { return event.*Member; }
    static const auto& of(const ProbeEvent& event) { return event.*Member; }
};

// In field order: decoding reports the first failure in this order.
inline constexpr std::tuple all{
    Field<&ProbeEvent::v>{.key = "v", .kinds = everyKind, .requiredIn = everyKind},
    Field<&ProbeEvent::type>{.key = "type", .kinds = everyKind, .requiredIn = everyKind},
    Field<&ProbeEvent::ts>{
        .key = "ts", .inState = false, .kinds = everyKind, .requiredIn = everyKind},
    Field<&ProbeEvent::bundleId>{.key = "bundleId"},
    Field<&ProbeEvent::app>{.key = "app"},
    Field<&ProbeEvent::pid>{.key = "pid"},
    Field<&ProbeEvent::title>{.key = "title", .hiddenIfPrivate = true},
    Field<&ProbeEvent::url>{.key = "url", .hiddenIfPrivate = true},
    Field<&ProbeEvent::pageTitle>{.key = "pageTitle", .hiddenIfPrivate = true},
    Field<&ProbeEvent::isPrivate>{.key = "private"},
    Field<&ProbeEvent::accessibility>{
        .key = "accessibility", .kinds = kindsOf({status}), .requiredIn = kindsOf({status})},
    Field<&ProbeEvent::idle>{
        .key = "idle", .kinds = kindsOf({idle}), .requiredIn = kindsOf({idle})},
    Field<&ProbeEvent::locked>{
        .key = "locked", .kinds = kindsOf({lock}), .requiredIn = kindsOf({lock})},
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
