/*
 * Requests textures asynchronously and counts requests against finished loads, so a loading screen
 * can poll isLoadTexturesDone and getLoadingPercent. Sheets requested through loadPlists also
 * queue a property list each; attachPlists registers those with the sprite frame cache, and must
 * run before getFrame or attachAnimation can find their frames. Textures, frames, animations and
 * sounds live in the engine's shared caches, while this object keeps the counters and the property
 * list names.
 */
#include "services/ResourceManager.h"

#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/core/Current.h"
#include "engine/platform/Audio.h"

ResourceManager* ResourceManager::getInstance() {
    return &eng::Current<ResourceManager>::require("the resource manager", "a game context");
}

// With path "ui/", name "menu" and ext "png" this requests "ui/menu.png" and, once that load has
// ended, queues "ui/menu.plist".
void ResourceManager::loadPlists(std::string path, std::string ext, std::vector<std::string> names) {
    // The total grows before any load starts, so the loading screen can never
    // see the counters equal while one is outstanding.
    totalNumberTextures = static_cast<std::uint16_t>(totalNumberTextures + names.size());
    for (const std::string& name : names) {
        eng::TextureCache::shared().addImageAsync(
            path + name + "." + ext,
            [this, life = eng::WeakPtr<eng::Lifetime>(life_.get()), path, name](eng::Texture*) {
                // The load can end after this object is gone, so the weak pointer is tested before
                // any member is touched.
                if (!life) return;
                // The texture is not looked at: a failed load still counts,
                // and its property list is still queued.
                ++numberLoadedTextures;
                loadedPlists.push_back(path + name + ".plist");
            });
    }
}

void ResourceManager::loadTextures(std::string path, std::string ext, std::vector<std::string> names) {
    totalNumberTextures = static_cast<std::uint16_t>(totalNumberTextures + names.size());
    for (const std::string& name : names) {
        eng::TextureCache::shared().addImageAsync(
            path + name + "." + ext, [this, life = eng::WeakPtr<eng::Lifetime>(life_.get())](eng::Texture*) {
                if (life) ++numberLoadedTextures;
            });
    }
}

// Takes the whole file name, unlike the overloads that join path, name and extension. It counts
// the request before starting it, as loadPlists does.
void ResourceManager::loadTexture(std::string file) {
    ++totalNumberTextures;
    eng::TextureCache::shared().addImageAsync(
        file, [this, life = eng::WeakPtr<eng::Lifetime>(life_.get())](eng::Texture*) {
            if (life) ++numberLoadedTextures;
        });
}

void ResourceManager::loadTextures(std::vector<std::string> files) {
    for (std::string& file : files) loadTexture(std::move(file));
}

// Registers every queued property list and gathers those the cache turns down in refusedPlists,
// which describes the latest call only. The queue is not emptied, so a second call registers the
// earlier lists again.
void ResourceManager::attachPlists() {
    // A copy: registering never changes the list, but the walk should not
    // depend on that.
    const std::vector<std::string> plists = loadedPlists;
    refusedPlists.clear();
    for (const std::string& plist : plists)
        if (!eng::SpriteFrameCache::shared().addSpriteFramesWithFile(plist)) refusedPlists.push_back(plist);
}

// Also true before anything has been requested, when both counters are 0.
bool ResourceManager::isLoadTexturesDone() const { return numberLoadedTextures == totalNumberTextures; }

float ResourceManager::getLoadingPercent() const {
    // Nothing requested means nothing left to wait for.
    if (totalNumberTextures == 0) return 1.0f;
    // A fraction rather than a percentage: 3 of 4 loads give 0.75. Without the casts the integer
    // division would stay at 0 until the last load.
    return static_cast<float>(numberLoadedTextures) / static_cast<float>(totalNumberTextures);
}

// The frame is looked up by name and extension joined with a dot, without a folder: "star" and
// "png" find "star.png".
eng::SpriteFrame* ResourceManager::getFrame(std::string name, std::string ext) const {
    return eng::SpriteFrameCache::shared().spriteFrameByName(name + "." + ext);
}

// The key is the full file name the texture was requested with, folder and extension included.
eng::Texture* ResourceManager::getTexture(std::string key) const {
    return eng::TextureCache::shared().textureForKey(key);
}

void ResourceManager::unloadPlists(std::string path, std::string ext, std::vector<std::string> names) {
    for (const std::string& name : names) {
        const std::string key = path + name + "." + ext;
        if (!eng::TextureCache::shared().textureForKey(key)) return;
        eng::TextureCache::shared().removeTextureForKey(key);
        --numberLoadedTextures;
        eng::SpriteFrameCache::shared().removeSpriteFramesFromFile(path + name + ".plist");
    }
}

void ResourceManager::unloadTextures(std::string path, std::string ext, std::vector<std::string> names) {
    for (const std::string& name : names) {
        const std::string key = path + name + "." + ext;
        if (!eng::TextureCache::shared().textureForKey(key)) continue;
        eng::TextureCache::shared().removeTextureForKey(key);
        --numberLoadedTextures;
    }
}

// Zeroing both counters together makes the manager report itself done, at 1.0, until the next
// request.
void ResourceManager::clearTextureCache() {
    loadedPlists.clear();
    refusedPlists.clear();
    numberLoadedTextures = 0;
    totalNumberTextures = 0;
    eng::TextureCache::shared().removeAllTextures();
}

// Builds an animation from numbered frames, both ends included: prefix "star" with 1 to 3 takes
// star1.png, star2.png and star3.png, the numbers without leading zeros. A name already cached
// keeps its old animation whatever the other arguments say; removeAnimation must come first to
// replace it.
void ResourceManager::attachAnimation(std::string name, std::string prefix, int first, int last, float delay) {
    eng::AnimationCache& cache = eng::AnimationCache::shared();
    if (cache.get(name)) return;
    std::vector<eng::SpriteFrame*> frames;
    for (int i = first; i <= last; ++i) {
        eng::SpriteFrame* frame =
            eng::SpriteFrameCache::shared().spriteFrameByName(prefix + std::to_string(i) + ".png");
        if (!frame) return; // one missing frame and nothing is cached
        frames.push_back(frame);
    }
    cache.add(name, eng::Animation::create(std::move(frames), delay, 1));
}

// Null when the name is not cached, which is also what follows when attachAnimation gave up over a
// missing frame, so callers must check before running the action.
eng::Action* ResourceManager::getAnimate(std::string name) const {
    eng::Animation* animation = eng::AnimationCache::shared().get(name);
    return animation ? eng::act::animate(animation) : nullptr;
}

void ResourceManager::removeAnimation(std::string name) { eng::AnimationCache::shared().remove(name); }

void ResourceManager::clearAllAnimation() { eng::AnimationCache::shared().clear(); }

// Sounds do not enter the texture counters, so the loading progress says nothing about them.
void ResourceManager::loadAudio(AudioKind kind, std::vector<std::string> files) {
    eng::Audio& audio = eng::Audio::shared();
    for (const std::string& file : files) {
        if (kind == AudioKind::Music) audio.preloadMusic(file);
        else audio.preloadEffect(file);
    }
}

void ResourceManager::unloadAudio(std::vector<std::string> files) {
    for (const std::string& file : files) eng::Audio::shared().unloadEffect(file);
}
