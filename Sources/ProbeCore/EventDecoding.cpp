// Reading an event line back into a record, for hosts and tests. The line is outside input:
// anything from a stray byte to a gigabyte of nesting must end in a DecodingError.
#include "EventFields.hpp"
#include "ProbeCore/Numbers.hpp"
#include "ProbeCore/ProbeEvent.hpp"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>

namespace probe {
namespace {

using Reason = DecodingError::Reason;

// The keys in field order; the index is the field.
constexpr auto keys = [] {
    std::array<std::string_view, fields::count> names{};
    fields::forEach([&](const auto& field, std::size_t index) { names[index] = field.key; });
    return names;
}();

struct Null {};
struct Structured {}; // an object or an array
struct Floating {
    double value;
};
using Value = std::variant<std::monostate, Null, bool, std::int64_t, std::uint64_t, Floating,
                           std::string, Structured>;

// Collects the top-level members with known keys. Nested values are skipped without being
// stored, and nlohmann's SAX parser keeps its own nesting on the heap, so depth costs a bit
// per level rather than stack.
class TopLevelMembers final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::array<Value, keys.size()> values;
    bool isObject = false;
    std::string error;

    bool null() override { return store(Null{}); }
    bool boolean(bool value) override { return store(value); }
    bool number_integer(number_integer_t value) override { return store(std::int64_t{value}); }
    bool number_unsigned(number_unsigned_t value) override { return store(std::uint64_t{value}); }
    bool number_float(number_float_t value, const string_t&) override {
        return store(Floating{value});
    }
    bool string(string_t& value) override { return store(std::move(value)); }
    bool binary(binary_t&) override { return store(Structured{}); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            isObject = true;
        } else if (depth_ == 1) {
            store(Structured{});
        }
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) {
            store(Structured{});
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) {
            current_ = keys.size();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == name) {
                    current_ = i;
                }
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& failure) override {
        error = failure.what();
        return false;
    }

private:
    template <typename T> bool store(T&& value) {
        // A later duplicate key wins, as in a parsed JSON object.
        if (depth_ == 1 && current_ < keys.size()) {
            values[current_] = std::forward<T>(value);
        }
        return true;
    }

    std::size_t depth_ = 0;
    std::size_t current_ = keys.size();
};

[[noreturn]] void fail(Reason reason, std::string_view key, const std::string& detail) {
    throw DecodingError(reason, std::string(key), detail);
}

std::string typeName(const Value& value) {
    constexpr std::array<const char*, 8> names = {"nothing",  "null",       "a boolean",
                                                  "a number", "a number",   "a number",
                                                  "a string", "a container"};
    return names[value.index()];
}

// A JSON number that is an integer in [min, max]: written as one, or as a float with an exact
// integral value.
template <typename Int> Int integer(const Value& value, std::string_view key) {
    constexpr auto min = std::numeric_limits<Int>::min();
    constexpr auto max = std::numeric_limits<Int>::max();
    const auto outOfRange = [&] {
        fail(Reason::dataCorrupted, key, "number does not fit the integer type");
    };
    if (const auto* signedValue = std::get_if<std::int64_t>(&value)) {
        if (*signedValue < min || *signedValue > max) {
            outOfRange();
        }
        return static_cast<Int>(*signedValue);
    }
    if (const auto* unsignedValue = std::get_if<std::uint64_t>(&value)) {
        if (*unsignedValue > static_cast<std::uint64_t>(max)) {
            outOfRange();
        }
        return static_cast<Int>(*unsignedValue);
    }
    if (const auto* floating = std::get_if<Floating>(&value)) {
        const auto whole = exactInteger(floating->value);
        if (!whole || *whole < min || *whole > max) {
            outOfRange();
        }
        return static_cast<Int>(*whole);
    }
    fail(Reason::typeMismatch, key, "expected an integer but found " + typeName(value));
}

struct Reader {
    TopLevelMembers& members;

    const Value& at(std::size_t field) const { return members.values[field]; }

    static bool isAbsent(const Value& value) {
        return std::holds_alternative<std::monostate>(value) || std::holds_alternative<Null>(value);
    }

    const Value& required(std::size_t field) const {
        const Value& value = at(field);
        if (std::holds_alternative<std::monostate>(value)) {
            fail(Reason::keyNotFound, keys[field], "no value for required key");
        }
        if (std::holds_alternative<Null>(value)) {
            fail(Reason::valueNotFound, keys[field], "null for required key");
        }
        return value;
    }

    template <typename Int> std::optional<Int> optionalInteger(std::size_t field) const {
        if (isAbsent(at(field))) {
            return std::nullopt;
        }
        return integer<Int>(at(field), keys[field]);
    }

    std::optional<std::string> optionalText(std::size_t field) const {
        Value& value = members.values[field];
        if (isAbsent(value)) {
            return std::nullopt;
        }
        if (auto* text = std::get_if<std::string>(&value)) {
            return std::move(*text);
        }
        fail(Reason::typeMismatch, keys[field], "expected a string but found " + typeName(value));
    }

    void into(std::int64_t& out, std::size_t field) const {
        out = integer<std::int64_t>(required(field), keys[field]);
    }

    void into(ProbeEvent::Kind& out, std::size_t field) const {
        const Value& value = required(field);
        const auto* name = std::get_if<std::string>(&value);
        if (name == nullptr) {
            fail(Reason::typeMismatch, keys[field],
                 "expected a string but found " + typeName(value));
        }
        const auto kind = kindFromText(*name);
        if (!kind) {
            fail(Reason::dataCorrupted, keys[field], "unknown kind \"" + *name + "\"");
        }
        out = *kind;
    }

    void into(std::optional<std::string>& out, std::size_t field) const {
        out = optionalText(field);
    }
    void into(std::optional<std::int32_t>& out, std::size_t field) const {
        out = optionalInteger<std::int32_t>(field);
    }
    void into(std::optional<bool>& out, std::size_t field) const { out = optionalBoolean(field); }

    std::optional<bool> optionalBoolean(std::size_t field) const {
        const Value& value = at(field);
        if (isAbsent(value)) {
            return std::nullopt;
        }
        if (const auto* flag = std::get_if<bool>(&value)) {
            return *flag;
        }
        fail(Reason::typeMismatch, keys[field], "expected a boolean but found " + typeName(value));
    }
};

} // namespace

DecodingError::DecodingError(Reason reason, std::string key, const std::string& detail)
    : std::runtime_error(std::string(text(reason)) + (key.empty() ? "" : " at \"" + key + "\"") +
                         ": " + detail),
      reason_(reason), key_(std::move(key)) {}

std::string_view text(DecodingError::Reason reason) {
    switch (reason) {
    case DecodingError::Reason::keyNotFound:
        return "key not found";
    case DecodingError::Reason::valueNotFound:
        return "value not found";
    case DecodingError::Reason::typeMismatch:
        return "type mismatch";
    case DecodingError::Reason::dataCorrupted:
        return "corrupted data";
    }
    return "corrupted data";
}

ProbeEvent ProbeEvent::decode(std::string_view line) {
    TopLevelMembers members;
    const bool parsed = nlohmann::json::sax_parse(line.begin(), line.end(), &members);
    if (!parsed) {
        fail(Reason::dataCorrupted, "",
             members.error.empty() ? "the line is not valid JSON" : members.error);
    }
    if (!members.isObject) {
        fail(Reason::dataCorrupted, "", "the line is not a JSON object");
    }
    Reader read{members};

    // Field order: the first failure ends decoding.
    ProbeEvent event{.type = ProbeEvent::Kind::focus, .ts = 0};
    fields::forEach(
        [&](const auto& field, std::size_t index) { read.into(field.of(event), index); });
    return event;
}

} // namespace probe
