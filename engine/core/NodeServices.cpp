/*
 * Looks up the installed services at each call, so callers must handle their absence.
 */
#include "engine/core/NodeServices.h"

#include "engine/core/Current.h"

namespace eng {

NodeServices* nodeServices() { return Current<NodeServices>::get(); }

Size screenSize() {
    const NodeServices* services = nodeServices();
    return services ? services->screenSize() : Size{};
}

} // namespace eng
