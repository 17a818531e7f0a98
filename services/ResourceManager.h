#pragma once
// The one loader and cache front for atlases, textures and sounds. Counts
// asynchronous texture loads so the loading screen can wait for all of them,
// and queues the property lists of atlases whose texture arrived so their
// frames can be registered in one pass.

#include "engine/core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Action;
class SpriteFrame;
class Texture;
} // namespace eng

class ResourceManager {
public:
    /// The game context's instance (game/GameContext.h); without a game
    /// context a programming error (one line, then abort).
    static ResourceManager* getInstance();

    /// Made by the game context, which makes it the current one.
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    /// Starts an asynchronous load of path + name + "." + ext for each name;
    /// each completion queues path + name + ".plist".
    void loadPlists(std::string path, std::string ext, std::vector<std::string> names);
    /// The same without property lists.
    void loadTextures(std::string path, std::string ext, std::vector<std::string> names);
    /// Starts an asynchronous load of one texture by its full path.
    void loadTexture(std::string file);
    /// loadTexture for each full path, in order.
    void loadTextures(std::vector<std::string> files);
    /// Registers the frames of every queued property list (the list is kept).
    void attachPlists();
    /// The property lists attachPlists could not register (each said why).
    [[nodiscard]] const std::vector<std::string>& getRefusedPlists() const { return refusedPlists; }
    /// True when every requested load has completed (failed ones count).
    [[nodiscard]] bool isLoadTexturesDone() const;
    /// Loads completed and loads requested since the last clearTextureCache;
    /// both wrap at 65536.
    [[nodiscard]] std::uint16_t getNumberLoadedTextures() const { return numberLoadedTextures; }
    [[nodiscard]] std::uint16_t getTotalNumberTextures() const { return totalNumberTextures; }
    /// Loaded / requested; 1 when nothing was requested.
    [[nodiscard]] float getLoadingPercent() const;
    /// The frame registered as name + "." + ext, or null.
    [[nodiscard]] eng::SpriteFrame* getFrame(std::string name, std::string ext) const;
    /// The cached texture loaded under `key`, or null.
    [[nodiscard]] eng::Texture* getTexture(std::string key) const;
    /// Drops each atlas texture and its frames, in order, until one is not
    /// loaded; each counts one completed load less.
    void unloadPlists(std::string path, std::string ext, std::vector<std::string> names);
    /// Drops each plain texture of `names` that is loaded, passing over the
    /// rest; each dropped one counts one completed load less.
    void unloadTextures(std::string path, std::string ext, std::vector<std::string> names);
    /// Drops every texture, the queued property lists and both counters.
    void clearTextureCache();
    /// Caches the frames prefix + first .. prefix + last (".png") as the
    /// animation `name`, `delay` seconds apart; nothing when one is missing
    /// or `name` is cached already.
    void attachAnimation(std::string name, std::string prefix, int first, int last, float delay);
    /// A new action playing the cached animation, or null.
    [[nodiscard]] eng::Action* getAnimate(std::string name) const;
    /// Drops the cached animation `name`.
    void removeAnimation(std::string name);
    /// Drops every cached animation.
    void clearAllAnimation();
    /// What a sound file is preloaded as.
    enum class AudioKind { Effect, Music };
    /// Preloads each file as `kind`.
    void loadAudio(AudioKind kind, std::vector<std::string> files);
    /// Unloads each effect.
    void unloadAudio(std::vector<std::string> files);

    /// The property lists queued so far, in completion order.
    [[nodiscard]] const std::vector<std::string>& getLoadedPlists() const { return loadedPlists; }

private:
    // Completions hold a weak handle: one arriving after the instance is
    // gone finds it dead and touches nothing.
    eng::RefPtr<eng::Lifetime> life_ = eng::Lifetime::make();

    std::vector<std::string> loadedPlists;
    std::vector<std::string> refusedPlists;
    std::uint16_t numberLoadedTextures = 0;
    std::uint16_t totalNumberTextures = 0;
};
