// The user's session bus through sd-bus, loaded at run time from libsystemd. Only the desktops
// that speak to their compositor over D-Bus (KWin) open it, so the X11, sway and wlroots runs
// never load the library. sd-bus rather than GDBus: one descriptor that joins the probe's own
// poll loop, no second main loop or thread, and a plain C interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace platform {
class PollLoop;
}

namespace platform::dbus {

struct Api;

// One message: a reply, a call to the probe, a signal.
class Message {
public:
    Message(const Api& api, sd_bus_message* message, bool owned);
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // The next argument, when it is of that type.
    std::optional<std::string> readString();
    // An object path.
    std::optional<std::string> readObjectPath();
    std::optional<std::int32_t> readInt32();
    std::optional<std::uint32_t> readUint32();
    std::optional<std::uint64_t> readUint64();
    std::optional<bool> readBool();
    // A variant that holds a boolean.
    std::optional<bool> readVariantBool();
    // From a dictionary of properties (a{sv}, as PropertiesChanged carries): the boolean of
    // the property, absent when the dictionary does not hold it; none when it is no dictionary.
    std::optional<std::optional<bool>> readChangedBool(std::string_view property);
    [[nodiscard]] std::string sender() const;
    [[nodiscard]] bool isCall(const char* interface, const char* member) const;
    // Replies to a method call: nothing, or the error.
    void reply();
    void replyError(const char* name, const char* text);

private:
    const Api& api_;
    sd_bus_message* message_;
    bool owned_;
};

// What a method call answered: the reply, else the error's name.
struct CallResult {
    std::unique_ptr<Message> reply;
    std::string error;
};

// A connection to the user's session bus or, where the session's own service lives there
// (logind), to the system bus.
class SessionBus {
public:
    enum class Which { session, system };
    // Null when libsystemd is missing or no such bus answers.
    static std::unique_ptr<SessionBus> open(Which which = Which::session);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    [[nodiscard]] std::string uniqueName() const;
    [[nodiscard]] int fd() const;

    // A method call that waits for its reply (at most the bus's call timeout, 2 s). Arguments
    // are strings or nothing: what the probe sends.
    CallResult call(const char* destination, const char* path, const char* interface,
                    const char* member);
    CallResult call(const char* destination, const char* path, const char* interface,
                    const char* member, const std::string& argument);
    CallResult call(const char* destination, const char* path, const char* interface,
                    const char* member, const std::string& first, const std::string& second);

    // A method call whose reply goes to done from process(), never waited for; done gets null
    // for an error or when no reply comes within the call timeout. False when it cannot be sent.
    using Argument = std::variant<std::string, std::uint64_t, std::uint32_t>;
    bool callAsync(const char* destination, const char* path, const char* interface,
                   const char* member, const std::vector<Argument>& arguments,
                   std::function<void(Message*)> done);

    // A method call that expects no reply, sent without waiting; false when it cannot be sent.
    bool notify(const char* destination, const char* path, const char* interface,
                const char* member);

    // The unique name that owns a well-known name; absent when none does.
    std::optional<std::string> nameOwner(const char* name);
    // The process of the connection that has the name, as the bus daemon saw it connect.
    std::optional<std::uint32_t> processOf(const std::string& name);

    // Method calls to the path go to the handler, which replies; true when it took the call.
    bool serve(const char* path, std::function<bool(Message&)> handler);
    // Signals that match the rule go to the handler.
    bool watch(const std::string& rule, std::function<void(Message&)> handler);

    // Joins the poll loop: every turn handles what arrived, a call that got no answer ends at
    // its timeout, and a lost bus leaves the loop. Not for a connection whose owner pumps it
    // itself (ReportingSource). Let go with the bus.
    void serveIn(PollLoop& loop);
    // How soon process() must run though nothing arrives: a call's timeout (sd-bus counts it,
    // but only process() ends the call). None when no call waits, or the bus is lost.
    [[nodiscard]] std::optional<std::chrono::milliseconds> nextTimeout() const;

    // Handles everything that arrived and writes what is queued; true when it did something.
    // Sets lost() when the bus has gone.
    bool process();
    [[nodiscard]] bool lost() const { return lost_; }

private:
    SessionBus(const Api& api, sd_bus* bus);

    struct Handler;
    const Api& api_;
    sd_bus* bus_;
    std::vector<std::unique_ptr<Handler>> handlers_;
    bool lost_ = false;
    PollLoop* servedBy_ = nullptr;
};

} // namespace platform::dbus
