/*
 * Reports no holders for any port: the list is always empty.
 */
#include "platform/PortHolders.h"

namespace vardel {

std::vector<std::string> ProgramsHoldingPort(const std::string& /*port*/) {
    return {};
}

} // namespace vardel
