#include "engine/render/TextureSource.h"

namespace eng {

namespace {
TextureSource* gSource = nullptr;
} // namespace

TextureSource* textureSource() { return gSource; }

void setTextureSource(TextureSource* source) { gSource = source; }

Texture* textureForPath(const std::string& path) { return gSource ? gSource->textureForPath(path) : nullptr; }

} // namespace eng
