#include "PrivacyGate.hpp"

namespace probe {

Privacy decidePrivacy(const PrivacyEvidence& evidence) {
    if (evidence.read == true || evidence.title == true) {
        return Privacy::isPrivate;
    }
    if (evidence.read == false) {
        return Privacy::notPrivate;
    }
    // No read answered: what was known stands, private first.
    if (evidence.known == true) {
        return Privacy::isPrivate;
    }
    if (evidence.known == false || evidence.title == false || evidence.answeredWithoutTelling) {
        return Privacy::notPrivate;
    }
    return Privacy::unknown;
}

std::optional<bool> learntPrivacy(const PrivacyEvidence& evidence) {
    if (evidence.read == true || evidence.title == true) {
        return true;
    }
    return evidence.read == false ? std::optional<bool>(false) : std::nullopt;
}

ProbeEvent passPrivacyGate(const ProbeEvent& event, Privacy privacy) {
    ProbeEvent gated = event;
    switch (privacy) {
    case Privacy::notPrivate:
        return gated;
    case Privacy::isPrivate:
        gated.isPrivate = true;
        break;
    case Privacy::unknown:
        gated.isPrivate.reset();
        break;
    }
    return gated.withoutWindowNames();
}

} // namespace probe
