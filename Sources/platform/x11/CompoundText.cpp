#include "CompoundText.hpp"

#include "ProbeCore/Text.hpp"

#include <cctype>
#include <cstdint>
#include <iconv.h>
#include <optional>

namespace platform::x11 {
namespace {

constexpr char escape = 0x1B;
constexpr unsigned char controlSequenceIntroducer = 0x9B;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// A character set designated to one half (GL: bytes 0x20-0x7F, GR: 0xA0-0xFF) of the code.
struct Charset {
    enum class Width { single, doubleByte, unknown } width = Width::single;
    // The iconv name that reads the set's bytes with the high bit set (an ISO 8859 part or an
    // EUC code); empty for ASCII.
    std::string_view iconvName;
    bool jisRoman = false; // ASCII with YEN SIGN and OVERLINE in two places
    bool katakana = false; // JIS X 0201's right half: the halfwidth katakana
};

const Charset ascii{};
const Charset latin1{Charset::Width::single, "ISO-8859-1", false};
const Charset unknownSet{Charset::Width::unknown, "", false}; // its text becomes U+FFFD

std::optional<Charset> set94(char final) {
    switch (final) {
    case 'B':
        return ascii;
    case 'J':
        return Charset{Charset::Width::single, "", true};
    case 'I':
        return Charset{Charset::Width::single, "", false, true};
    default:
        return std::nullopt;
    }
}

std::optional<Charset> set96(char final) {
    static constexpr std::pair<char, std::string_view> parts[] = {
        {'A', "ISO-8859-1"},  {'B', "ISO-8859-2"},  {'C', "ISO-8859-3"},  {'D', "ISO-8859-4"},
        {'L', "ISO-8859-5"},  {'G', "ISO-8859-6"},  {'F', "ISO-8859-7"},  {'H', "ISO-8859-8"},
        {'M', "ISO-8859-9"},  {'V', "ISO-8859-10"}, {'T', "TIS-620"},     {'Y', "ISO-8859-13"},
        {'_', "ISO-8859-14"}, {'b', "ISO-8859-15"}, {'f', "ISO-8859-16"},
    };
    for (const auto& [code, name] : parts) {
        if (code == final) {
            return Charset{Charset::Width::single, name, false};
        }
    }
    return std::nullopt;
}

std::optional<Charset> set94x94(char final) {
    switch (final) {
    case 'A':
        return Charset{Charset::Width::doubleByte, "EUC-CN", false}; // GB 2312
    case 'B':
        return Charset{Charset::Width::doubleByte, "EUC-JP", false}; // JIS X 0208
    case 'C':
        return Charset{Charset::Width::doubleByte, "EUC-KR", false}; // KS C 5601
    default:
        return std::nullopt;
    }
}

// Converts bytes in a legacy code to UTF-8; what iconv cannot read becomes U+FFFD.
void appendConverted(std::string& out, std::string_view bytes, std::string_view code) {
    iconv_t converter = ::iconv_open("UTF-8", std::string(code).c_str());
    // (iconv_t)-1 is iconv_open's documented failure value.
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        out += replacement;
        return;
    }
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string buffer(4 * input.size() + 16, '\0');
    while (inLeft > 0) {
        char* outStart = buffer.data();
        char* outPtr = outStart;
        std::size_t outLeft = buffer.size();
        const std::size_t result = ::iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(outStart, static_cast<std::size_t>(outPtr - outStart));
        if (result == static_cast<std::size_t>(-1) && inLeft > 0) {
            // An invalid or incomplete sequence: replace one byte and go on after it.
            out += replacement;
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(converter);
}

// The encodings that extended segments name ("big5-0", "iso8859-15"), as iconv calls them.
std::optional<std::string> iconvNameOfXEncoding(const std::string& upperCaseName) {
    if (upperCaseName == "BIG5-0") {
        return "BIG5";
    }
    if (upperCaseName.starts_with("ISO8859-")) {
        return "ISO-8859-" + upperCaseName.substr(8);
    }
    if (upperCaseName == "KOI8-R" || upperCaseName == "KOI8-U") {
        return upperCaseName;
    }
    return std::nullopt;
}

class Decoder {
public:
    explicit Decoder(std::string_view bytes) : bytes_(bytes) {}

    std::string run() {
        while (at_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte == static_cast<unsigned char>(escape)) {
                flush();
                readEscape();
            } else if (byte == controlSequenceIntroducer) {
                flush();
                skipControlSequence();
            } else if (byte >= 0x80 && byte < 0xA0) {
                flush();
                out_ += replacement;
                ++at_;
            } else if (byte <= 0x20 || byte == 0x7F) {
                flush();
                // Tab, line feed and the like stay as they are; 0x20 is a space in every set.
                out_ += static_cast<char>(byte);
                ++at_;
            } else {
                const bool right = byte >= 0xA0;
                if (!runSet_ || runRight_ != right) {
                    flush();
                    runSet_ = right ? gr_ : gl_;
                    runRight_ = right;
                }
                run_ += static_cast<char>(byte);
                ++at_;
            }
        }
        flush();
        return probe::repairedUtf8(out_);
    }

private:
    void flush() {
        if (run_.empty()) {
            runSet_.reset();
            return;
        }
        const Charset& set = *runSet_;
        if (set.width == Charset::Width::unknown) {
            out_ += replacement;
        } else if (set.katakana) {
            for (const char c : run_) {
                const unsigned code = static_cast<unsigned char>(c) & 0x7FU;
                if (code >= 0x21 && code <= 0x5F) {
                    probe::appendUtf8(out_, 0xFF61 + (code - 0x21));
                } else {
                    out_ += replacement;
                }
            }
        } else if (set.iconvName.empty()) {
            for (const char c : run_) {
                if (set.jisRoman && c == 0x5C) {
                    out_ += "\xC2\xA5"; // YEN SIGN
                } else if (set.jisRoman && c == 0x7E) {
                    out_ += "\xE2\x80\xBE"; // OVERLINE
                } else {
                    out_ += static_cast<char>(c & 0x7F);
                }
            }
        } else {
            // Every legacy code is read with the high bit set: ISO 8859 right halves and EUC.
            std::string high = run_;
            for (char& c : high) {
                c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
            }
            appendConverted(out_, high, set.iconvName);
        }
        run_.clear();
        runSet_.reset();
    }

    // ESC, intermediate bytes (0x20-0x2F), a final byte (0x30-0x7E).
    void readEscape() {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x2F) {
            ++end;
        }
        if (end >= bytes_.size()) {
            at_ = bytes_.size(); // a sequence cut off at the end says nothing
            return;
        }
        const std::string_view intermediates = bytes_.substr(at_ + 1, end - at_ - 1);
        const char final = bytes_[end];
        at_ = end + 1;
        if (intermediates == "%" && final == 'G') {
            readUtf8Segment();
        } else if (intermediates == "%/" && final >= '0' && final <= '4') {
            readExtendedSegment();
        } else if (intermediates == "(") {
            gl_ = set94(final).value_or(unknownSet);
        } else if (intermediates == ")") {
            gr_ = set94(final).value_or(unknownSet);
        } else if (intermediates == "-") {
            gr_ = set96(final).value_or(unknownSet);
        } else if (intermediates == "$(" || intermediates == "$)") {
            const Charset set = set94x94(final).value_or(unknownSet);
            (intermediates == "$(" ? gl_ : gr_) = set;
        }
        // Anything else designates nothing this decoder knows; its text follows as it is.
    }

    // UTF-8 up to ESC % @ (or the end).
    void readUtf8Segment() {
        const std::size_t end = bytes_.find("\x1B%@", at_);
        const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
        out_ += probe::repairedUtf8(bytes_.substr(at_, stop - at_));
        at_ = end == std::string_view::npos ? bytes_.size() : end + 3;
    }

    // ESC % / F M L, then M*128+L bytes: an encoding name, STX, the text.
    void readExtendedSegment() {
        if (at_ + 2 > bytes_.size()) {
            at_ = bytes_.size();
            return;
        }
        const auto m = static_cast<unsigned char>(bytes_[at_]);
        const auto l = static_cast<unsigned char>(bytes_[at_ + 1]);
        at_ += 2;
        const std::size_t length = (std::size_t{m & 0x7FU} << 7) | (l & 0x7FU);
        const std::string_view segment = bytes_.substr(at_, length);
        at_ += segment.size();
        const std::size_t stx = segment.find('\x02');
        if (stx == std::string_view::npos) {
            out_ += replacement;
            return;
        }
        std::string name(segment.substr(0, stx));
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const std::string_view text = segment.substr(stx + 1);
        if (name == "UTF-8") {
            out_ += probe::repairedUtf8(text);
        } else if (const auto code = iconvNameOfXEncoding(name)) {
            appendConverted(out_, text, *code);
        } else {
            out_ += replacement;
        }
    }

    // CSI, parameters (0x30-0x3F), intermediates (0x20-0x2F), a final byte (0x40-0x7E):
    // the direction changes, which a title does not need.
    void skipControlSequence() {
        ++at_;
        while (at_ < bytes_.size() && !(bytes_[at_] >= 0x40 && bytes_[at_] <= 0x7E)) {
            ++at_;
        }
        ++at_;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string out_;
    Charset gl_ = ascii;
    Charset gr_ = latin1;
    std::string run_; // bytes of one set and one half, converted together
    std::optional<Charset> runSet_;
    bool runRight_ = false;
};

} // namespace

std::string utf8FromCompoundText(std::string_view bytes) {
    return Decoder(bytes).run();
}

} // namespace platform::x11
