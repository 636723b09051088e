#include "SessionBus.hpp"

#include "posix/PollLoop.hpp"
#include "posix/RuntimeSymbols.hpp"

#include <ctime>
#include <dlfcn.h>
#include <limits>
#include <systemd/sd-bus.h>

namespace platform::dbus {

struct Api {
    decltype(&sd_bus_open_user) openUser;
    decltype(&sd_bus_flush_close_unref) flushCloseUnref;
    decltype(&sd_bus_set_method_call_timeout) setMethodCallTimeout;
    decltype(&sd_bus_get_unique_name) uniqueName;
    decltype(&sd_bus_get_fd) fd;
    decltype(&sd_bus_process) process;
    decltype(&sd_bus_flush) flush;
    decltype(&sd_bus_call_method) callMethod;
    decltype(&sd_bus_add_object) addObject;
    decltype(&sd_bus_add_match) addMatch;
    decltype(&sd_bus_slot_unref) slotUnref;
    decltype(&sd_bus_message_read_basic) readBasic;
    decltype(&sd_bus_message_peek_type) peekType;
    decltype(&sd_bus_message_get_sender) messageSender;
    decltype(&sd_bus_message_is_method_call) isMethodCall;
    decltype(&sd_bus_message_unref) messageUnref;
    decltype(&sd_bus_reply_method_return) replyMethodReturn;
    decltype(&sd_bus_reply_method_error) replyMethodError;
    decltype(&sd_bus_error_free) errorFree;
    decltype(&sd_bus_message_new_method_call) newMethodCall;
    decltype(&sd_bus_message_set_expect_reply) setExpectReply;
    decltype(&sd_bus_send) send;
    decltype(&sd_bus_open_system) openSystem;
    decltype(&sd_bus_call_async) callAsync;
    decltype(&sd_bus_message_append_basic) appendBasic;
    decltype(&sd_bus_message_enter_container) enterContainer;
    decltype(&sd_bus_message_exit_container) exitContainer;
    decltype(&sd_bus_message_skip) skip;
    decltype(&sd_bus_message_is_method_error) isMethodError;
    decltype(&sd_bus_get_timeout) timeout;
};

namespace {

std::optional<Api> loadApi() {
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    Api api{};
    const bool loaded =
        bindSymbol(library, "sd_bus_open_user", api.openUser) &&
        bindSymbol(library, "sd_bus_flush_close_unref", api.flushCloseUnref) &&
        bindSymbol(library, "sd_bus_set_method_call_timeout", api.setMethodCallTimeout) &&
        bindSymbol(library, "sd_bus_get_unique_name", api.uniqueName) &&
        bindSymbol(library, "sd_bus_get_fd", api.fd) &&
        bindSymbol(library, "sd_bus_process", api.process) &&
        bindSymbol(library, "sd_bus_flush", api.flush) &&
        bindSymbol(library, "sd_bus_call_method", api.callMethod) &&
        bindSymbol(library, "sd_bus_add_object", api.addObject) &&
        bindSymbol(library, "sd_bus_add_match", api.addMatch) &&
        bindSymbol(library, "sd_bus_slot_unref", api.slotUnref) &&
        bindSymbol(library, "sd_bus_message_read_basic", api.readBasic) &&
        bindSymbol(library, "sd_bus_message_peek_type", api.peekType) &&
        bindSymbol(library, "sd_bus_message_get_sender", api.messageSender) &&
        bindSymbol(library, "sd_bus_message_is_method_call", api.isMethodCall) &&
        bindSymbol(library, "sd_bus_message_unref", api.messageUnref) &&
        bindSymbol(library, "sd_bus_reply_method_return", api.replyMethodReturn) &&
        bindSymbol(library, "sd_bus_reply_method_error", api.replyMethodError) &&
        bindSymbol(library, "sd_bus_error_free", api.errorFree) &&
        bindSymbol(library, "sd_bus_message_new_method_call", api.newMethodCall) &&
        bindSymbol(library, "sd_bus_message_set_expect_reply", api.setExpectReply) &&
        bindSymbol(library, "sd_bus_send", api.send) &&
        bindSymbol(library, "sd_bus_open_system", api.openSystem) &&
        bindSymbol(library, "sd_bus_call_async", api.callAsync) &&
        bindSymbol(library, "sd_bus_message_append_basic", api.appendBasic) &&
        bindSymbol(library, "sd_bus_message_enter_container", api.enterContainer) &&
        bindSymbol(library, "sd_bus_message_exit_container", api.exitContainer) &&
        bindSymbol(library, "sd_bus_message_skip", api.skip) &&
        bindSymbol(library, "sd_bus_message_is_method_error", api.isMethodError) &&
        bindSymbol(library, "sd_bus_get_timeout", api.timeout);
    if (!loaded) {
        return std::nullopt;
    }
    return api;
}

// Loaded once and kept for the life of the process; null when libsystemd is missing.
const Api* library() {
    static const std::optional<Api> api = loadApi();
    return api ? &*api : nullptr;
}

constexpr std::uint64_t callTimeoutMicroseconds = 2'000'000;

} // namespace

struct SessionBus::Handler {
    SessionBus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    std::function<bool(Message&)> call;
    std::function<void(Message&)> signal;
    std::function<void(Message*)> reply;
    bool answered = false; // a reply handler that has run, to be let go
};

Message::Message(const Api& api, sd_bus_message* message, bool owned)
    : api_(api), message_(message), owned_(owned) {}

Message::~Message() {
    if (owned_) {
        api_.messageUnref(message_);
    }
}

std::optional<std::string> Message::readString() {
    const char* value = nullptr;
    if (api_.readBasic(message_, SD_BUS_TYPE_STRING, &value) <= 0 || value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> Message::readObjectPath() {
    const char* value = nullptr;
    if (api_.readBasic(message_, SD_BUS_TYPE_OBJECT_PATH, &value) <= 0 || value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::int32_t> Message::readInt32() {
    std::int32_t value = 0;
    if (api_.readBasic(message_, SD_BUS_TYPE_INT32, &value) <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> Message::readUint32() {
    std::uint32_t value = 0;
    if (api_.readBasic(message_, SD_BUS_TYPE_UINT32, &value) <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> Message::readUint64() {
    std::uint64_t value = 0;
    if (api_.readBasic(message_, SD_BUS_TYPE_UINT64, &value) <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Message::readBool() {
    int value = 0; // sd-bus reads a boolean into an int
    if (api_.readBasic(message_, SD_BUS_TYPE_BOOLEAN, &value) <= 0) {
        return std::nullopt;
    }
    return value != 0;
}

std::optional<bool> Message::readVariantBool() {
    if (api_.enterContainer(message_, SD_BUS_TYPE_VARIANT, "b") <= 0) {
        return std::nullopt;
    }
    const auto value = readBool();
    (void)api_.exitContainer(message_);
    return value;
}

std::optional<std::optional<bool>> Message::readChangedBool(std::string_view property) {
    if (api_.enterContainer(message_, SD_BUS_TYPE_ARRAY, "{sv}") <= 0) {
        return std::nullopt;
    }
    std::optional<bool> found;
    while (api_.enterContainer(message_, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const auto name = readString();
        const bool wanted = name && *name == property;
        const auto value = wanted ? readVariantBool() : std::nullopt;
        if (value) {
            found = value;
        } else {
            (void)api_.skip(message_, "v");
        }
        (void)api_.exitContainer(message_);
    }
    (void)api_.exitContainer(message_);
    return found;
}

std::string Message::sender() const {
    const char* name = api_.messageSender(message_);
    return name != nullptr ? name : "";
}

bool Message::isCall(const char* interface, const char* member) const {
    return api_.isMethodCall(message_, interface, member) > 0;
}

void Message::reply() {
    (void)api_.replyMethodReturn(message_, nullptr);
}

void Message::replyError(const char* name, const char* text) {
    const sd_bus_error error{name, text, 0};
    (void)api_.replyMethodError(message_, &error);
}

std::unique_ptr<SessionBus> SessionBus::open(Which which) {
    const Api* api = library();
    if (api == nullptr) {
        return nullptr;
    }
    sd_bus* bus = nullptr;
    const int opened = which == Which::session ? api->openUser(&bus) : api->openSystem(&bus);
    if (opened < 0 || bus == nullptr) {
        return nullptr;
    }
    (void)api->setMethodCallTimeout(bus, callTimeoutMicroseconds);
    auto connection = std::unique_ptr<SessionBus>(new SessionBus(*api, bus));
    // The connection is made lazily: asking for the unique name waits for the bus's hello.
    if (connection->uniqueName().empty()) {
        return nullptr;
    }
    return connection;
}

SessionBus::SessionBus(const Api& api, sd_bus* bus) : api_(api), bus_(bus) {}

SessionBus::~SessionBus() {
    if (servedBy_ != nullptr && !lost_) {
        servedBy_->forgetDescriptor(fd());
    }
    for (const auto& handler : handlers_) {
        api_.slotUnref(handler->slot);
    }
    api_.flushCloseUnref(bus_);
}

std::string SessionBus::uniqueName() const {
    const char* name = nullptr;
    if (api_.uniqueName(bus_, &name) < 0 || name == nullptr) {
        return "";
    }
    return name;
}

int SessionBus::fd() const {
    return api_.fd(bus_);
}

namespace {

CallResult finish(const Api& api, int status, sd_bus_message* reply, sd_bus_error& error) {
    CallResult result;
    if (status < 0) {
        result.error = error.name != nullptr ? error.name : "org.freedesktop.DBus.Error.Failed";
        api.errorFree(&error);
        if (reply != nullptr) {
            api.messageUnref(reply);
        }
        return result;
    }
    api.errorFree(&error);
    result.reply = std::make_unique<Message>(api, reply, true);
    return result;
}

} // namespace

CallResult SessionBus::call(const char* destination, const char* path, const char* interface,
                            const char* member) {
    sd_bus_error error{nullptr, nullptr, 0};
    sd_bus_message* reply = nullptr;
    const int status =
        api_.callMethod(bus_, destination, path, interface, member, &error, &reply, nullptr);
    return finish(api_, status, reply, error);
}

CallResult SessionBus::call(const char* destination, const char* path, const char* interface,
                            const char* member, const std::string& argument) {
    sd_bus_error error{nullptr, nullptr, 0};
    sd_bus_message* reply = nullptr;
    const int status = api_.callMethod(bus_, destination, path, interface, member, &error, &reply,
                                       "s", argument.c_str());
    return finish(api_, status, reply, error);
}

CallResult SessionBus::call(const char* destination, const char* path, const char* interface,
                            const char* member, const std::string& first,
                            const std::string& second) {
    sd_bus_error error{nullptr, nullptr, 0};
    sd_bus_message* reply = nullptr;
    const int status = api_.callMethod(bus_, destination, path, interface, member, &error, &reply,
                                       "ss", first.c_str(), second.c_str());
    return finish(api_, status, reply, error);
}

bool SessionBus::notify(const char* destination, const char* path, const char* interface,
                        const char* member) {
    sd_bus_message* call = nullptr;
    if (api_.newMethodCall(bus_, &call, destination, path, interface, member) < 0) {
        return false;
    }
    const bool sent = api_.setExpectReply(call, 0) >= 0 && api_.send(bus_, call, nullptr) >= 0;
    api_.messageUnref(call);
    return sent;
}

bool SessionBus::callAsync(const char* destination, const char* path, const char* interface,
                           const char* member, const std::vector<Argument>& arguments,
                           std::function<void(Message*)> done) {
    sd_bus_message* call = nullptr;
    if (api_.newMethodCall(bus_, &call, destination, path, interface, member) < 0) {
        return false;
    }
    bool built = true;
    for (const Argument& argument : arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) {
            built = built && api_.appendBasic(call, SD_BUS_TYPE_STRING, text->c_str()) >= 0;
        } else if (const auto* wide = std::get_if<std::uint64_t>(&argument)) {
            built = built && api_.appendBasic(call, SD_BUS_TYPE_UINT64, wide) >= 0;
        } else {
            built = built && api_.appendBasic(call, SD_BUS_TYPE_UINT32,
                                              &std::get<std::uint32_t>(argument)) >= 0;
        }
    }
    auto held = std::make_unique<Handler>();
    held->bus = this;
    held->reply = std::move(done);
    const auto callback = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
        auto* self = static_cast<Handler*>(data);
        self->answered = true;
        if (self->bus->api_.isMethodError(message, nullptr) > 0) {
            self->reply(nullptr);
            return 0;
        }
        Message reply(self->bus->api_, message, false);
        self->reply(&reply);
        return 0;
    };
    const bool sent =
        built && api_.callAsync(bus_, &held->slot, call, callback, held.get(), 0) >= 0;
    api_.messageUnref(call);
    if (sent) {
        handlers_.push_back(std::move(held));
    }
    return sent;
}

std::optional<std::string> SessionBus::nameOwner(const char* name) {
    auto result = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetNameOwner", std::string(name));
    if (!result.reply) {
        return std::nullopt;
    }
    return result.reply->readString();
}

std::optional<std::uint32_t> SessionBus::processOf(const std::string& name) {
    auto result = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetConnectionUnixProcessID", name);
    if (!result.reply) {
        return std::nullopt;
    }
    return result.reply->readUint32();
}

bool SessionBus::serve(const char* path, std::function<bool(Message&)> handler) {
    auto held = std::make_unique<Handler>();
    held->bus = this;
    held->call = std::move(handler);
    const auto callback = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
        auto* self = static_cast<Handler*>(data);
        Message call(self->bus->api_, message, false);
        return self->call(call) ? 1 : 0;
    };
    if (api_.addObject(bus_, &held->slot, path, callback, held.get()) < 0) {
        return false;
    }
    handlers_.push_back(std::move(held));
    return true;
}

bool SessionBus::watch(const std::string& rule, std::function<void(Message&)> handler) {
    auto held = std::make_unique<Handler>();
    held->bus = this;
    held->signal = std::move(handler);
    const auto callback = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
        auto* self = static_cast<Handler*>(data);
        Message signal(self->bus->api_, message, false);
        self->signal(signal);
        return 0;
    };
    if (api_.addMatch(bus_, &held->slot, rule.c_str(), callback, held.get()) < 0) {
        return false;
    }
    handlers_.push_back(std::move(held));
    return true;
}

void SessionBus::serveIn(PollLoop& loop) {
    servedBy_ = &loop;
    loop.addSource(
        fd(),
        [this] {
            if (lost_) {
                return false;
            }
            const bool busy = process();
            if (lost_) {
                servedBy_->forgetDescriptor(fd());
                return false;
            }
            return busy;
        },
        [this] { return nextTimeout(); });
}

std::optional<std::chrono::milliseconds> SessionBus::nextTimeout() const {
    // A lost bus tells 0 while it closes: a wait of none, on every turn.
    if (lost_) {
        return std::nullopt;
    }
    std::uint64_t due = 0; // CLOCK_MONOTONIC, in microseconds
    if (api_.timeout(bus_, &due) < 0 || due == std::numeric_limits<std::uint64_t>::max()) {
        return std::nullopt;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nowMicroseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000U +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1'000U;
    if (due <= nowMicroseconds) {
        return std::chrono::milliseconds(0);
    }
    // Rounded up: a wake-up a little early would find nothing due and wait again at once.
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::microseconds(due - nowMicroseconds));
}

bool SessionBus::process() {
    bool any = false;
    while (true) {
        const int status = api_.process(bus_, nullptr);
        if (status < 0) {
            lost_ = true;
            return true;
        }
        if (status == 0) {
            break;
        }
        any = true;
    }
    // Handlers whose reply has come are let go here, outside their own callbacks (which may
    // have made the next call).
    std::erase_if(handlers_, [this](const std::unique_ptr<Handler>& handler) {
        if (handler->answered) {
            api_.slotUnref(handler->slot);
        }
        return handler->answered;
    });
    if (api_.flush(bus_) < 0) {
        lost_ = true;
        return true;
    }
    return any;
}

} // namespace platform::dbus
