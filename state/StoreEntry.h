#pragma once
// One key of a store group, made from the game's three value types.

#include "engine/platform/Settings.h"

#include <cstdint>
#include <string>
#include <utility>

namespace stored {

inline eng::Settings::Entry entry(const char* key, int value) {
    return {key, eng::Settings::Value{std::int64_t{value}}};
}
inline eng::Settings::Entry entry(const char* key, bool value) {
    return {key, eng::Settings::Value{std::int64_t{value ? 1 : 0}}};
}
inline eng::Settings::Entry entry(const char* key, std::string value) {
    return {key, eng::Settings::Value{std::move(value)}};
}
eng::Settings::Entry entry(const char* key, const char* value) = delete; // would pick the bool

} // namespace stored
