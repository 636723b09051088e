#include "ProbeCore/EventLineSchema.hpp"

#include "EventFields.hpp"

#include <vector>

namespace probe {
namespace {

using Kind = ProbeEvent::Kind;

// In the order of the type field's enum.
constexpr Kind kinds[] = {Kind::status, Kind::focus, Kind::idle, Kind::lock};

std::string quotedList(const std::vector<std::string_view>& keys) {
    std::string list = "[";
    for (const auto key : keys) {
        list += (list.size() > 1 ? ", \"" : "\"") + std::string(key) + "\"";
    }
    return list + "]";
}

// {"anyOf": [{"required": ["a"]}, ...]}: any of the keys present.
std::string anyPresent(const std::vector<std::string_view>& keys) {
    std::string rules;
    for (const auto key : keys) {
        rules += (rules.empty() ? "" : ", ") + std::string(R"({"required": [")") +
                 std::string(key) + "\"]}";
    }
    return R"({"anyOf": [)" + rules + "]}";
}

// The keys of the fields for which keep(field) holds, in table order.
template <typename Keep> std::vector<std::string_view> keysWhere(Keep keep) {
    std::vector<std::string_view> keys;
    fields::forEach([&](const auto& field, std::size_t) {
        if (keep(field)) {
            keys.push_back(field.key);
        }
    });
    return keys;
}

} // namespace

std::string eventLineSchema() {
    std::string schema = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "urn:orvel-probe:event-line:1",
  "title": "orvel-probe event line, protocol version 1",
  "description": "One line of the probe's standard output, parsed as JSON. Absent keys are left out; null is never written. Written from the probe's field table (Sources/ProbeCore/EventFields.hpp).",
  "type": "object",
  "required": )";
    schema += quotedList(
        keysWhere([](const auto& field) { return field.requiredIn == fields::everyKind; }));
    schema += ",\n  \"additionalProperties\": false,\n  \"properties\": {\n";
    std::string properties;
    fields::forEach([&](const auto& field, std::size_t) {
        properties += (properties.empty() ? "" : ",\n") + std::string("    \"") +
                      std::string(field.key) + "\": " + std::string(field.schema);
    });
    schema += properties + "\n  },\n  \"allOf\": [\n";
    for (const Kind kind : kinds) {
        const auto required = keysWhere([&](const auto& field) {
            return fields::contains(field.requiredIn, kind) &&
                   field.requiredIn != fields::everyKind;
        });
        const auto allowed =
            keysWhere([&](const auto& field) { return fields::contains(field.kinds, kind); });
        schema += R"(    {
      "if": {"properties": {"type": {"const": ")" +
                  std::string(text(kind)) + R"("}}},
      "then": {)";
        if (!required.empty()) {
            schema += "\"required\": " + quotedList(required) + ", ";
        }
        schema += "\"propertyNames\": {\"enum\": " + quotedList(allowed) + "}}\n    },\n";
    }
    schema += R"(    {
      "if": {"properties": {"private": {"const": true}}, "required": ["private"]},
      "then": {"not": )" +
              anyPresent(keysWhere([](const auto& field) { return field.hiddenIfPrivate; })) +
              R"(}
    }
  ],
  "$defs": {
    "int64": {"type": "integer", "minimum": -9223372036854775808, "maximum": 9223372036854775807}
  }
}
)";
    return schema;
}

} // namespace probe
