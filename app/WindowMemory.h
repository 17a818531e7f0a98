#pragma once
// The window's size and full-screen state, kept in the settings store from
// one run to the next, and the smallest size the game allows.

#include "engine/platform/Window.h"

namespace windowmemory {

/// The game is not usable smaller than this (half the logical screen).
inline constexpr int kMinWidth = 640;
inline constexpr int kMinHeight = 384;

/// What the last run left, with the minimum size; 0 x 0 when nothing was
/// stored or the stored size is below the minimum.
[[nodiscard]] eng::WindowSetup load();
/// Stores `window`'s size, full-screen state and display as one group.
void store(const eng::Window& window);

} // namespace windowmemory
