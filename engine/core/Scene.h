#pragma once
// A scene is the root of one screen's tree; a layer is a full-screen node
// that game screens derive from (the anchor is ignored: it spans the screen).

#include "engine/core/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

} // namespace eng
