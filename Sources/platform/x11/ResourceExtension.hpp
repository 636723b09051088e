// The X Resource extension's client library (libxcb-res), loaded at run time: it tells the pid
// of clients that set no _NET_WM_PID, and not every desktop installs it, while the rest of the
// X11 source needs only libxcb. Without it those clients are reported without a pid.
#pragma once

#include <xcb/res.h>

namespace platform::x11 {

struct ResourceExtension {
    xcb_extension_t* id;
    decltype(&xcb_res_query_client_ids) queryClientIds;
    decltype(&xcb_res_query_client_ids_reply) queryClientIdsReply;
    decltype(&xcb_res_query_client_ids_ids_iterator) idsIterator;
    decltype(&xcb_res_client_id_value_next) next;
    decltype(&xcb_res_client_id_value_value_length) valueLength;
    decltype(&xcb_res_client_id_value_value) value;
};

// Loaded once and kept for the life of the process; null when the library is missing.
const ResourceExtension* resourceExtension();

} // namespace platform::x11
