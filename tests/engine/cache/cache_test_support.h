#pragma once
// The cache tests run against a real headless renderer (uploads need one)
// and leave the process-wide caches empty behind them.

#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/core/MainQueue.h"
#include "engine/render/render_test_support.h"
#include "support/GameEnvironment.h"

#include <string>

namespace cachetest {

inline std::string data(const std::string& relative) {
    return std::string(MIRRAPEL_TEST_DATA_DIR) + "/" + relative;
}

// The caches are the engine context's: each test starts with empty ones.
using CacheTest = rtest::HeadlessTest;

} // namespace cachetest
