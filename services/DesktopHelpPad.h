#pragma once
// The key help as a game controller's player needs it: each line the
// controller's button drawn as it looks (the pictures of the asset
// pipeline), and what it does.

#include "engine/core/Math.h"

namespace eng {
class Node;
}

namespace host::help {

/// The panel, centred on a screen of `screen` units; null when it cannot be made.
[[nodiscard]] eng::Node* makeControllerPanel(eng::Size screen);

} // namespace host::help
