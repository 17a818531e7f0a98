// The atlas property list, as the sprite-frame cache reads it for a loaded
// texture (the one its metadata names among the game's atlases, else a
// small fixture). A file the cache accepts must register every frame it
// lists, inside its texture, and each frame must draw as a sprite.

#include "FuzzWorld.h"

#include "engine/cache/AtlasPlist.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kFixture = MIRRAPEL_TEST_DATA_DIR "/atlas/fixture.png";

// The name from the input is only compared with three known names, never used as a path itself:
// "objs1.png" leads to "drawable/objs/objs1.png", and any other name to the fixture. A texture is
// loaded on first use and then taken from the cache. The result can be null if loading fails,
// which the caller checks.
eng::Texture* textureFor(const eng::atlas::AtlasDesc& desc) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    for (const char* atlas : {"objs0.png", "objs1.png", "objs2.png"}) {
        if (desc.textureFileName != atlas) continue;
        const std::string key = std::string("drawable/objs/") + atlas;
        if (eng::Texture* t = cache.textureForKey(key)) return t;
        return cache.addImage(key);
    }
    if (eng::Texture* t = cache.textureForKey(kFixture)) return t;
    return cache.addImage(kFixture);
}

bool finite(eng::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Expects the frames of desc to be registered already, for this very texture; it looks each one up
// by name.
void checkAccepted(const eng::atlas::AtlasDesc& desc, eng::Texture* texture) {
    const float w = texture->contentSize().width;
    const float h = texture->contentSize().height;
    eng::Scene* scene = eng::Scene::create();
    FUZZ_CHECK(scene != nullptr);
    for (const eng::atlas::FrameDesc& f : desc.frames) {
        eng::SpriteFrame* frame = eng::SpriteFrameCache::shared().spriteFrameByName(f.name);
        FUZZ_CHECK(frame != nullptr);
        FUZZ_CHECK(frame->texture() == texture);
        const eng::Rect r = frame->rect();
        // A rotated frame keeps its upright size in the rect but lies on its side in the texture,
        // so the sides are swapped. A rotated 40 by 10 frame at (100, 0) covers x from 100 to 110
        // and y from 0 to 40.
        const float cw = frame->isRotated() ? r.size.height : r.size.width;
        const float ch = frame->isRotated() ? r.size.width : r.size.height;
        // Comparisons with NaN are false, so these two checks reject it as well.
        FUZZ_CHECK(r.origin.x >= 0 && r.origin.y >= 0 && cw >= 0 && ch >= 0);
        FUZZ_CHECK(r.origin.x + cw <= w && r.origin.y + ch <= h);
        FUZZ_CHECK(finite(frame->offset()) && std::isfinite(frame->originalSize().width) &&
                   std::isfinite(frame->originalSize().height));
        if (eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frame)) {
            sprite->setPosition({640, 384});
            scene->addChild(sprite);
        }
    }
    eng::Director::shared().runWithScene(scene);
    // One real frame sends the sprites through the renderer, so bad texture coordinates have a
    // chance to show.
    eng::Director::shared().runFrame(1.0f / 60.0f, &fuzzworld::renderer());
}

} // namespace

// Opening is costly only the first time. Without a world the input is skipped and does not count
// as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzworld::open()) return 0;
    const std::string text(fuzzworld::text(data, size));

    // The two value forms on their own, as the parser uses them.
    if (const auto rect = eng::atlas::parseRect(text)) {
        FUZZ_CHECK(finite(rect->origin) && std::isfinite(rect->size.width) && std::isfinite(rect->size.height));
    }
    if (const auto point = eng::atlas::parsePoint(text)) FUZZ_CHECK(finite(*point));

    std::string why;
    const auto desc = eng::atlas::parse(text, &why);
    if (!desc) {
        // A refusal must come with a reason, and the cache must refuse the same text, so the
        // parser and the cache cannot disagree about it.
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(!eng::SpriteFrameCache::shared().addSpriteFramesFromText(text, textureFor({})));
        return 0;
    }
    eng::Texture* texture = textureFor(*desc);
    FUZZ_CHECK(texture != nullptr);
    // The cache may still turn down a text that parses, once it knows the texture; only what it
    // accepts is held to the checks.
    if (eng::SpriteFrameCache::shared().addSpriteFramesFromText(text, texture)) checkAccepted(*desc, texture);
    // Runs after the checks, which need the frames, and before the next input, whose lookups could
    // otherwise be answered by frames left from this one.
    eng::SpriteFrameCache::shared().removeAll();
    fuzzworld::endInput();
    return 0;
}
