// The JSON Schema of an event line, written from the field table: what docs/event-line.schema.json
// holds, byte for byte.
#pragma once

#include <string>

namespace probe {

[[nodiscard]] std::string eventLineSchema();

} // namespace probe
