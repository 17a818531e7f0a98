#pragma once
// The one loader and cache front for atlases, textures and sounds. Counts
// asynchronous texture loads so the loading screen can wait for all of them,
// and queues the property lists of atlases whose texture arrived so their
// frames can be registered in one pass.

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
    static ResourceManager* getInstance();
    /// Drops the instance (tests only; the game keeps it for the whole run).
    static void destroyInstance();

    /// Starts an asynchronous load of path + name + "." + ext for each name;
    /// each completion queues path + name + ".plist".
    void loadPlists(std::string path, std::string ext, std::vector<std::string> names);
    /// The same without property lists.
    void loadTextures(std::string path, std::string ext, std::vector<std::string> names);
    void loadTexture(std::string file);
    void loadTextures(std::vector<std::string> files);
    /// Registers the frames of every queued property list (the list is kept).
    void attachPlists();
    [[nodiscard]] bool isLoadTexturesDone() const;
    [[nodiscard]] std::uint16_t getNumberLoadedTextures() const { return numberLoadedTextures; }
    [[nodiscard]] std::uint16_t getTotalNumberTextures() const { return totalNumberTextures; }
    /// Loaded / requested; 1 when nothing was requested.
    [[nodiscard]] float getLoadingPercent() const;
    /// The frame registered as name + "." + ext, or null.
    [[nodiscard]] eng::SpriteFrame* getFrame(std::string name, std::string ext) const;
    /// The cached texture loaded under `key`, or null.
    [[nodiscard]] eng::Texture* getTexture(std::string key) const;
    void unloadPlists(std::string path, std::string ext, std::vector<std::string> names);
    void unloadTextures(std::string path, std::string ext, std::vector<std::string> names);
    void clearTextureCache();
    void attachAnimation(std::string name, std::string prefix, int first, int last, float delay);
    /// A new action playing the cached animation, or null.
    [[nodiscard]] eng::Action* getAnimate(std::string name) const;
    void removeAnimation(std::string name);
    void clearAllAnimation();
    /// Preloads each file: music when `type` is not 0, an effect when it is.
    void loadAudio(int type, std::vector<std::string> files);
    void unloadAudio(std::vector<std::string> files);

    [[nodiscard]] const std::vector<std::string>& getLoadedPlists() const { return loadedPlists; }

private:
    ResourceManager() = default;
    static ResourceManager* _instance;

    // Completions hold a weak copy: one arriving after destroyInstance finds
    // it expired and touches nothing.
    std::shared_ptr<char> life_ = std::make_shared<char>(0);

    std::vector<std::string> loadedPlists;
    std::uint16_t numberLoadedTextures = 0;
    std::uint16_t totalNumberTextures = 0;
};
