# Settings fixed per build. They reach the code through one generated header,
# services/BuildSettings.h includes it.
set(MIRRAPEL_HIGHSCORE_SUBMIT_URL "http://127.0.0.1:8765/hscore4" CACHE STRING "Highscore submission address (path hscore4)")
set(MIRRAPEL_HIGHSCORE_GAME_ID "4719053826143970" CACHE STRING "16-digit game identifier sent to the highscore server")
set(MIRRAPEL_GAME_VERSION_NUMBER 25 CACHE STRING "Version number compared with the highscore server's newest")
set(MIRRAPEL_GAME_STORE_PAGE_URL "https://mirrapel.example.org/apps/details?id=com.brackwood.mirrapel" CACHE STRING "The game's store page (package com.brackwood.mirrapel)")
set(MIRRAPEL_STORE_SERVICE_URL "https://mirrapel.example.org/store" CACHE STRING "Base address of the store service")
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettingsValues.h.in
  ${CMAKE_BINARY_DIR}/generated/BuildSettingsValues.h @ONLY)
add_library(mirrapel_build_settings INTERFACE)
target_include_directories(mirrapel_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
