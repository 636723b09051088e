// How the end-to-end tests' window programs read a title from a command line: "\n" stands for
// a line feed (desktops.py's escaped() writes it).
#pragma once

#include <string>

namespace probe::testing {

inline std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace probe::testing
