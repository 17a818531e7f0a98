#pragma once
// Where sprites and labels get a texture by asset path. The texture cache,
// a floor above drawing, installs itself here; with none installed such
// look-ups find nothing.

#include <string>

namespace eng {

class Texture;

class TextureSource {
public:
    virtual ~TextureSource() = default;
    /// The texture of `path` (loaded synchronously when needed), or null.
    virtual Texture* textureForPath(const std::string& path) = 0;
};

[[nodiscard]] TextureSource* textureSource();
void setTextureSource(TextureSource* source);
/// `textureForPath` of the installed source; null when none is installed.
[[nodiscard]] Texture* textureForPath(const std::string& path);

} // namespace eng
