#include "game/GameContext.h"

#include "engine/core/Current.h"
#include "engine/director/Director.h"
#include "services/AudioManager.h"
#include "services/BuildSettings.h"
#include "services/DesktopHost.h"
#include "services/PadKeys.h"
#include "services/DeviceId.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"
#include "state/Random.h"

namespace {

/// The holders that are statics, back at their start values.
void resetStatics() {
    DataHolder::reset();
    AudioManager::reset();
    host::setRecording(false);
    (void)host::takeCalls();
    host::forgetDeviceIds();
    settings::resetHighscoreSubmitUrl();
    clearGameSeed();
}

} // namespace

struct GameContext::Impl {
    Impl() {
        resetStatics();
        // From a clean host: no method, overlay node or help panel of an
        // earlier context. It also makes the host's statics before anyone
        // registers an exit handler that ends a context still standing.
        host::uninstallDesktopHost();
        host::installDesktopHost();
        // The scenes hear a controller's buttons as the keys that mean the
        // same, in a game played and in one played back alike.
        eng::Director::shared().setKeyMeaning(ui::keyForPad);
    }
    ~Impl() {
        eng::Director::shared().reset();
        eng::Director::shared().setKeyMeaning(nullptr);
        host::uninstallDesktopHost();
    }

    ResourceManager resources;
    eng::Current<ResourceManager> servingResources{resources};
};

GameContext::GameContext() : impl_(std::make_unique<Impl>()) {}

GameContext::~GameContext() {
    impl_.reset();
    resetStatics();
}

ResourceManager& GameContext::resources() { return impl_->resources; }
