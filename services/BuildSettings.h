#pragma once
// Settings fixed per build (CMake cache variables MIRRAPEL_*). The submission
// address can be replaced at run time (--highscore-url).

#include <string>

namespace settings {

/// The address submissions go to; the build's value unless overridden.
const std::string& HighscoreSubmitUrl();
void setHighscoreSubmitUrl(std::string url);
/// Back to the build's value (the game context's start and end).
void resetHighscoreSubmitUrl();
extern const char* const HighscoreGameId;
inline constexpr int GameVersionNumber = 25;
extern const char* const GameStorePageUrl;
extern const char* const StoreServiceUrl;

} // namespace settings
