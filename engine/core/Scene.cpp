#include "engine/core/Scene.h"

#include "engine/core/NodeServices.h"

namespace eng {

namespace {
// Both span the screen: the anchor sits in the middle so that scaling or
// rotating them pivots on the screen's centre, while the position stays the
// lower-left corner.
void spanScreen(Node& node) {
    node.setContentSize(screenSize());
    node.setAnchorPoint({0.5f, 0.5f});
    node.setIgnoreAnchorPointForPosition(true);
}
} // namespace

Scene* Scene::create() { return makeAutoreleased<Scene>(); }

bool Scene::init() {
    spanScreen(*this);
    return true;
}

Layer* Layer::create() { return makeAutoreleased<Layer>(); }

bool Layer::init() {
    spanScreen(*this);
    return true;
}

} // namespace eng
