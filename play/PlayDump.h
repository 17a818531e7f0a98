#pragma once
// The play scene's part of the scripted state dump: the "play" object, with
// every member the automation interface lists.

#include <rapidjson/document.h>

class ScenePlay;

/// The "play" member of the dump for `scene`, built in `alloc`. Whole floats
/// are written as integers, others as the double of the float, so every
/// number reads back as the same float.
[[nodiscard]] rapidjson::Value dumpPlay(const ScenePlay& scene, rapidjson::Document::AllocatorType& alloc);
