#include "Beside.hpp"

#include "AtspiTabs.hpp"
#include "AtspiTree.hpp"

namespace platform::atspi {

Beside besideWindows(bool withElementTree) {
    return {withElementTree ? makeTree() : nullptr, &makeTabReader};
}

} // namespace platform::atspi
