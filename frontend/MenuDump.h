#pragma once
// The menu's part of the scripted state dump: the open dialog, the rank
// badge, the ticker's text and whether the buttons take touches.

#include <rapidjson/document.h>

class SceneMenu;

/// {"dialog", "rank_frame", "rank_label", "rank_label_visible",
///  "inform_label", "buttons_enabled"}; a missing node gives null.
[[nodiscard]] rapidjson::Value dumpMenu(const SceneMenu& menu, rapidjson::Document::AllocatorType& allocator);
