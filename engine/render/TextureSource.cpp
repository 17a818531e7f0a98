/*
 * Passes a path look-up to whichever TextureSource is current, so callers need no cache.
 */
#include "engine/render/TextureSource.h"

#include "engine/core/Current.h"

namespace eng {

Texture* textureForPath(const std::string& path) {
    TextureSource* source = Current<TextureSource>::get();
    return source ? source->textureForPath(path) : nullptr;
}

} // namespace eng
