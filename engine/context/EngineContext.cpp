#include "engine/context/EngineContext.h"

#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/core/Current.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/Http.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Settings.h"

namespace eng {

// Each subsystem is made current right after it is made: the later ones
// reach the earlier ones through shared() while they are set up (the caches
// and the client post to the queue). Members are destroyed in reverse.
struct EngineContext::Impl {
    template <class T> struct Owned {
        T object;
        Current<T> current{object};
    };

    Owned<MainQueue> queue;
    Owned<TextureCache> textures;
    Owned<SpriteFrameCache> spriteFrames;
    Owned<AnimationCache> animations;
    Owned<Director> director;
    Owned<Audio> audio;
    Owned<Settings> settings;
    Owned<HttpClient> http;
    Owned<HostBridge> host;
    Owned<links::Opener> links;

    ~Impl() {
        // Workers first, so no answer is posted into a queue being torn
        // down; then the scenes, which hold frames and textures.
        http.object.shutdown();
        textures.object.shutdown();
        director.object.reset();
        queue.object.drain();
        AutoreleasePool::shared().drain();
    }
};

EngineContext::EngineContext() : impl_(std::make_unique<Impl>()) {}

EngineContext::~EngineContext() {
    impl_.reset();
    // Whatever the subsystems let go of on their way out.
    AutoreleasePool::shared().drain();
}

MainQueue& EngineContext::mainQueue() { return impl_->queue.object; }
TextureCache& EngineContext::textures() { return impl_->textures.object; }
SpriteFrameCache& EngineContext::spriteFrames() { return impl_->spriteFrames.object; }
AnimationCache& EngineContext::animations() { return impl_->animations.object; }
Director& EngineContext::director() { return impl_->director.object; }
Audio& EngineContext::audio() { return impl_->audio.object; }
Settings& EngineContext::settings() { return impl_->settings.object; }
HttpClient& EngineContext::http() { return impl_->http.object; }
HostBridge& EngineContext::host() { return impl_->host.object; }

} // namespace eng
