#pragma once
// The state dump of scripted runs: one JSON object with every member of the
// automation interface; members that do not apply now are null.

#include <rapidjson/document.h>

#include <string>

/// Builds the dump. With `consume`, the "since the last dump" lists (effects
/// played, host calls, links) are emptied afterwards.
rapidjson::Document buildStateDump(bool consume);

/// Short name of the running scene: "loading", "menu", "play", or "none".
std::string runningSceneName();

/// Text as a JSON string value: bytes that are not valid UTF-8 become the
/// Latin-1 character of the same value.
rapidjson::Value jsonText(const std::string& text, rapidjson::Document::AllocatorType& alloc);
