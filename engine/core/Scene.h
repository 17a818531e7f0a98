#pragma once
// A scene is the root of one screen's tree; a layer is a full-screen node
// that game screens derive from (the anchor is ignored: it spans the screen).

#include "engine/core/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    /// Spans the logical screen (the director's winSize).
    bool init() override;

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    Scene() = default;
};

class Layer : public Node {
public:
    static Layer* create();
    /// Spans the logical screen (the director's winSize).
    bool init() override;

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    Layer() = default;
};

/// The first child of `scene` that is an `L` (a screen's layer), or null;
/// null for a null scene.
template <class L> L* layerOf(Scene* scene) {
    if (!scene) return nullptr;
    for (Node* child : scene->children()) {
        if (auto* layer = dynamic_cast<L*>(child)) return layer;
    }
    return nullptr;
}

} // namespace eng
