#pragma once
// Where sprites and labels get a texture by asset path. The texture cache,
// a floor above drawing, serves it (as Current<TextureSource>) while it
// exists; without one such look-ups find nothing.

#include <string>

namespace eng {

class Texture;

class TextureSource {
public:
    virtual ~TextureSource() = default;
    /// The texture of `path` (loaded synchronously when needed), or null.
    virtual Texture* textureForPath(const std::string& path) = 0;
};

/// `textureForPath` of the current source; null when there is none.
[[nodiscard]] Texture* textureForPath(const std::string& path);

} // namespace eng
