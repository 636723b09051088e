// Any input: decoding either fails with DecodingError or gives an event whose line decodes
// to an equal event and re-encodes to the same line.
#include "ProbeCore/ProbeEvent.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const probe::ProbeEvent event = probe::ProbeEvent::decode(input);
        const std::string line = event.jsonLine();
        if (line.find('\n') != std::string::npos) {
            std::abort();
        }
        const probe::ProbeEvent again = probe::ProbeEvent::decode(line);
        if (!(again == event) || again.jsonLine() != line || !again.hasSameState(event)) {
            std::abort();
        }
    } catch (const probe::DecodingError&) {
    }
    return 0;
}
