/*
 * Loads atlas lists into sprite frames and finds those frames by name. Text is parsed, every frame
 * is checked against its texture and built, and only then is the batch registered, so a failed
 * load leaves the cache as it was. Three maps must agree: frames_ holds the frames, owner_ gives
 * the file each name belongs to, and byFile_ lists the names of each file for removal. Textures
 * are not loaded here when a file is added, so the texture has to be in the texture cache first.
 */
#include "engine/cache/SpriteFrameCache.h"

#include "engine/core/Current.h"
#include "engine/cache/AtlasPlist.h"
#include "engine/cache/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <vector>

namespace eng {
namespace {

constexpr const char* kTag = "frames";

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Keeps the slash so that a file name can be appended directly: "ui/menu.plist" gives "ui/",
    // and a bare name gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& plistPath) {
    const auto dot = plistPath.find_last_of('.');
    const auto slash = plistPath.find_last_of('/');
    // A dot counts only after the last slash. "v1.2/menu" has no extension and becomes
    // "v1.2/menu.png", where cutting at the dot would lose the file name.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? plistPath.substr(0, dot) : plistPath) + ".png";
}

/// Builds every frame first, so a file with one bad frame registers none.
std::optional<std::vector<RefPtr<SpriteFrame>>> buildFrames(const atlas::AtlasDesc& desc, Texture* texture,
                                                            std::string& why) {
    // Holds a reference to each new frame, so those already built are released if a later one
    // fails.
    std::vector<RefPtr<SpriteFrame>> built;
    built.reserve(desc.frames.size());
    // The list gives 2x pixels for either set's page: compared in those.
    const float texW = texture->contentSize().width * kLayoutScale;
    const float texH = texture->contentSize().height * kLayoutScale;
    for (const atlas::FrameDesc& f : desc.frames) {
        // A rotated frame occupies its rectangle turned on its side.
        const float w = f.rotated ? f.frame.size.height : f.frame.size.width;
        // The list gives the unrotated size: a rotated 100 by 40 frame covers 40 across and 100
        // down in the texture. Checking it unswapped would refuse good frames near the right edge.
        const float h = f.rotated ? f.frame.size.width : f.frame.size.height;
        // A frame may touch the far edges, since only going beyond them is refused.
        if (f.frame.origin.x < 0 || f.frame.origin.y < 0 || f.frame.origin.x + w > texW ||
            f.frame.origin.y + h > texH) {
            why = "frame " + f.name + " lies outside its " + std::to_string(static_cast<int>(texW)) + "x" +
                  std::to_string(static_cast<int>(texH)) + " texture";
            return std::nullopt;
        }
        const float k = kLayoutScale;
        // Bounds were compared in the list's pixels; from here on every length is divided into
        // layout units. The size stays unrotated, with the flag passed beside it.
        const Rect rect{f.frame.origin.x / k, f.frame.origin.y / k, f.frame.size.width / k, f.frame.size.height / k};
        SpriteFrame* frame = SpriteFrame::create(texture, rect, f.rotated, f.offset * (1.0f / k),
                                                 Size{f.sourceSize.width / k, f.sourceSize.height / k}, f.name);
        if (!frame) {
            why = "frame " + f.name + " could not be made";
            return std::nullopt;
        }
        built.emplace_back(frame);
    }
    return built;
}

} // namespace

SpriteFrameCache& SpriteFrameCache::shared() {
    return Current<SpriteFrameCache>::require("the sprite frame cache");
}

// Logs the reason and returns false if reading, parsing, texture lookup or building fails, all of
// which come before anything is registered.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath) {
    const auto text = files::readFile(files::assetPath(plistPath));
    if (!text) {
        log::error(kTag, "cannot read atlas " + plistPath);
        return false;
    }
    std::string why;
    const auto desc = atlas::parse(*text, &why);
    if (!desc) {
        log::error(kTag, "atlas " + plistPath + " is malformed: " + why);
        return false;
    }
    // A texture named in the metadata is taken as relative to the list's own directory; without
    // one, the list's path with a .png ending is used.
    const std::string texturePath = desc->textureFileName.empty() ? withPngExtension(plistPath)
                                                                  : directoryOf(plistPath) + desc->textureFileName;
    Texture* texture = TextureCache::shared().textureForKey(texturePath);
    if (!texture) {
        log::error(kTag, "atlas " + plistPath + ": its texture " + texturePath + " is not loaded");
        return false;
    }
    auto frames = buildFrames(*desc, texture, why);
    if (!frames) {
        log::error(kTag, "atlas " + plistPath + ": " + why);
        return false;
    }
    registerFrames(std::move(*frames), plistPath);
    return true;
}

// Does the same from text in memory with a texture the caller supplies, so neither the disk nor
// the texture cache is consulted.
bool SpriteFrameCache::addSpriteFramesFromText(const std::string& plistText, Texture* texture) {
    std::string why;
    const auto desc = atlas::parse(plistText, &why);
    if (!desc || !texture) {
        log::error(kTag, desc ? "no texture for the atlas" : "atlas text is malformed: " + why);
        return false;
    }
    auto frames = buildFrames(*desc, texture, why);
    if (!frames) {
        log::error(kTag, why);
        return false;
    }
    // Lists added from text all share one file key, so they form a single group in byFile_.
    registerFrames(std::move(*frames), {});
    return true;
}

void SpriteFrameCache::registerFrames(std::vector<RefPtr<SpriteFrame>> frames, const std::string& file) {
    for (RefPtr<SpriteFrame>& frame : frames) {
        // Copied, because the frame itself is moved away at the end of the pass.
        const std::string name = frame->name();
        // A name registered again by another file now belongs to that file.
        if (auto it = owner_.find(name); it != owner_.end() && it->second != file) {
            // Without this, removing the earlier file would also delete the newer file's frame. If
            // a.plist and then b.plist register "star", only b.plist lists it afterwards.
            std::erase(byFile_[it->second], name);
        }
        owner_[name] = file;
        std::vector<std::string>& names = byFile_[file];
        // Adding a file a second time replaces its frames but must not list their names twice.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        frames_[name] = std::move(frame);
    }
}

// Needs the same path string that was used to add the file; an unknown path does nothing. A name
// this file took over from another is simply gone afterwards, as the earlier frame was not kept.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistPath) {
    auto it = byFile_.find(plistPath);
    if (it == byFile_.end()) return;
    for (const std::string& name : it->second) {
        frames_.erase(name);
        owner_.erase(name);
    }
    // Erased last, because the loop above reads its names from this entry.
    byFile_.erase(it);
}

// Gives a borrowed pointer, or null for an unknown name, without logging.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    const auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

// All three maps are emptied together; a leftover owner or file list would refer to frames that no
// longer exist.
void SpriteFrameCache::removeAll() {
    frames_.clear();
    byFile_.clear();
    owner_.clear();
}

} // namespace eng
