// Whether a browser window may be named: every focus line of a catalogued browser passes here
// before it is written. Only an answer names a window; a read that failed, came late, found no
// tree or was never made leaves its privacy unknown, and then nothing names the window.
#pragma once

#include "ProbeCore/ProbeEvent.hpp"

#include <optional>

namespace probe {

enum class Privacy { isPrivate, notPrivate, unknown };

// What the tracker knows of the window's privacy, from each of its sources.
struct PrivacyEvidence {
    // What this read of the tab said; absent when it said nothing.
    std::optional<bool> read = std::nullopt;
    // The browser answered this read but never tells privacy (Safari's script): its silence is
    // its answer, as the catalogue knows no other.
    bool answeredWithoutTelling = false;
    // What the window was last known as (by a read, or its title).
    std::optional<bool> known = std::nullopt;
    // What the window's own title says, where it tells privacy both ways (Gecko's marker).
    std::optional<bool> title = std::nullopt;
};

// A read or a title that says private wins; then a read that says not private (the window is
// answered for now); then what the window was known as, private first; else unknown.
[[nodiscard]] Privacy decidePrivacy(const PrivacyEvidence& evidence);

// What this read or title found the window to be, to be known by when later reads fail: only a
// read or a title answers for the window itself.
[[nodiscard]] std::optional<bool> learntPrivacy(const PrivacyEvidence& evidence);

// The event as it may be written: a private window's line keeps "private" and loses what
// names the window; an unknown one loses the same and says nothing of privacy.
[[nodiscard]] ProbeEvent passPrivacyGate(const ProbeEvent& event, Privacy privacy);

} // namespace probe
