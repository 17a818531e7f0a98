#pragma once
// Which SDL renderers are alive. A texture may outlive its renderer (a cache
// emptied after the window closed); SDL frees a renderer's textures with it,
// so the texture must then not free its handle a second time. Generations
// tell a new renderer at a reused address from the old one.

#include <cstdint>

struct SDL_Renderer;

namespace eng::registry {

void add(SDL_Renderer* sdl);
void remove(SDL_Renderer* sdl);
/// 0 when `sdl` is not a live renderer.
[[nodiscard]] std::uint64_t generationOf(SDL_Renderer* sdl);
[[nodiscard]] bool isLive(SDL_Renderer* sdl, std::uint64_t generation);

} // namespace eng::registry
