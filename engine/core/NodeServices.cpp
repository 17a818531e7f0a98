#include "engine/core/NodeServices.h"

namespace eng {

namespace {
NodeServices* gServices = nullptr;
} // namespace

NodeServices* nodeServices() { return gServices; }

void setNodeServices(NodeServices* services) { gServices = services; }

Size screenSize() { return gServices ? gServices->screenSize() : Size{}; }

} // namespace eng
