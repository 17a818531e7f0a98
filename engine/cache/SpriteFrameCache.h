#pragma once
// Atlas frames by name. Reads XML property lists (format 2: "frames" with
// frame, offset, rotated, sourceColorRect, sourceSize in pixels; "metadata"
// with textureFileName); pixel values are those of the 2x page and are
// divided by kLayoutScale, so one list places its frames on either set's
// page. The atlas texture is looked up in the texture cache under the
// plist's path with the texture file name (e.g. drawable/objs/objs0.png).

#include "engine/render/SpriteFrame.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class SpriteFrameCache {
public:
    /// The engine context's cache.
    static SpriteFrameCache& shared();
    /// Registers every frame of the plist. False, with a log line, when the
    /// file is missing or malformed or its texture is not loaded; frames
    /// registered before keep their values.
    bool addSpriteFramesWithFile(const std::string& plistPath);
    /// Parses plist text for `texture` (exposed for tests and fuzzing).
    bool addSpriteFramesFromText(const std::string& plistText, Texture* texture);
    void removeSpriteFramesFromFile(const std::string& plistPath);
    /// Null when no frame has that name.
    [[nodiscard]] SpriteFrame* spriteFrameByName(const std::string& name) const;
    void removeAll();

private:
    void registerFrames(std::vector<RefPtr<SpriteFrame>> frames, const std::string& file);

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    std::unordered_map<std::string, std::vector<std::string>> byFile_;
    std::unordered_map<std::string, std::string> owner_; // frame name -> file it came from
};

} // namespace eng
