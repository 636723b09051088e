// Any answer: parse never fails and its result obeys the BrowserInfo rules.
#include "ProbeCore/Browsers.hpp"
#include "ProbeCore/Text.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

void checkText(const std::optional<std::string>& text) {
    if (text && (text->empty() || probe::trimmedWhiteSpaceAndNewlines(*text) != *text)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const probe::BrowserInfo info = probe::Browsers::parse(answer);
    checkText(info.url);
    checkText(info.pageTitle);
    if (info.isPrivate == true && (info.url || info.pageTitle)) {
        std::abort();
    }
    if (answer.empty() && !(info == probe::BrowserInfo{})) {
        std::abort();
    }
    return 0;
}
