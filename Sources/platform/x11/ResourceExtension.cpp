#include "ResourceExtension.hpp"

#include "posix/RuntimeSymbols.hpp"

#include <dlfcn.h>

namespace platform::x11 {

const ResourceExtension* resourceExtension() {
    static const ResourceExtension* const loaded = []() -> const ResourceExtension* {
        void* library = dlopen("libxcb-res.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        static ResourceExtension bound{};
        bound.id = static_cast<xcb_extension_t*>(dlsym(library, "xcb_res_id"));
        const bool ok =
            bound.id != nullptr &&
            bindSymbol(library, "xcb_res_query_client_ids", bound.queryClientIds) &&
            bindSymbol(library, "xcb_res_query_client_ids_reply", bound.queryClientIdsReply) &&
            bindSymbol(library, "xcb_res_query_client_ids_ids_iterator", bound.idsIterator) &&
            bindSymbol(library, "xcb_res_client_id_value_next", bound.next) &&
            bindSymbol(library, "xcb_res_client_id_value_value_length", bound.valueLength) &&
            bindSymbol(library, "xcb_res_client_id_value_value", bound.value);
        return ok ? &bound : nullptr;
    }();
    return loaded;
}

} // namespace platform::x11
