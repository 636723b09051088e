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

// One member of ProbeEvent and every decision about it: its key in the line, its JSON Schema
// (type, bounds, description), whether it is part of the state that repeat suppression
// compares, whether a private window's line leaves it out, which kinds of line may carry it
// and which must. The line schema (docs/event-line.schema.json) is written from this table
// (EventLineSchema.cpp); the test event-line-schema-generated fails when it is not.
template <auto Member> struct Field {
    std::string_view key;
    std::string_view schema;
    bool inState = true;
    bool hiddenIfPrivate = false;
    Kinds kinds = kindsOf({focus});
    Kinds requiredIn = 0;

    static auto& of(ProbeEvent& event) { return event.*Member; }
    static const auto& of(const ProbeEvent& event) { return event.*Member; }
};

// In field order: decoding reports the first failure in this order, and the schema lists
// them so.
inline constexpr std::tuple all{
    Field<&ProbeEvent::v>{.key = "v",
                          .schema = R"({"const": 1, "description": "Version of the line format."})",
                          .kinds = everyKind,
                          .requiredIn = everyKind},
    Field<&ProbeEvent::type>{.key = "type",
                             .schema = R"({"enum": ["status", "focus", "idle", "lock"]})",
                             .kinds = everyKind,
                             .requiredIn = everyKind},
    Field<&ProbeEvent::ts>{
        .key = "ts",
        .schema =
            R"({"$ref": "#/$defs/int64", "description": "Milliseconds since 1970-01-01T00:00:00Z."})",
        .inState = false,
        .kinds = everyKind,
        .requiredIn = everyKind},
    Field<&ProbeEvent::bundleId>{.key = "bundleId", .schema = R"({"type": "string"})"},
    Field<&ProbeEvent::app>{.key = "app", .schema = R"({"type": "string"})"},
    Field<&ProbeEvent::pid>{
        .key = "pid",
        .schema =
            R"({"type": "integer", "minimum": -2147483648, "maximum": 2147483647, "description": "Absent where the desktop tells none (the wlroots foreign-toplevel protocol, an X window without one)."})"},
    Field<&ProbeEvent::title>{
        .key = "title", .schema = R"({"type": "string"})", .hiddenIfPrivate = true},
    Field<&ProbeEvent::windowId>{
        .key = "windowId",
        .schema =
            R"({"type": "string", "description": "The desktop's stable id of the focused window, to compare for equality only (X11 window, sway con_id, KWin internalId, GNOME window id, Windows HWND); absent on macOS."})",
        .hiddenIfPrivate = true},
    Field<&ProbeEvent::url>{
        .key = "url", .schema = R"({"type": "string"})", .hiddenIfPrivate = true},
    Field<&ProbeEvent::pageTitle>{
        .key = "pageTitle", .schema = R"({"type": "string"})", .hiddenIfPrivate = true},
    Field<&ProbeEvent::isPrivate>{.key = "private", .schema = R"({"type": "boolean"})"},
    Field<&ProbeEvent::accessibility>{.key = "accessibility",
                                      .schema = R"({"type": "boolean"})",
                                      .kinds = kindsOf({status}),
                                      .requiredIn = kindsOf({status})},
    Field<&ProbeEvent::idle>{
        .key = "idle",
        .schema =
            R"({"type": "boolean", "description": "Whether no input has come for the threshold (idle lines, only with --idle-after); ts is when input stopped (true) or came back (false)."})",
        .kinds = kindsOf({idle}),
        .requiredIn = kindsOf({idle})},
    Field<&ProbeEvent::locked>{
        .key = "locked",
        .schema =
            R"({"type": "boolean", "description": "Whether the session is locked (lock lines, only with --idle-after)."})",
        .kinds = kindsOf({lock}),
        .requiredIn = kindsOf({lock})},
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
