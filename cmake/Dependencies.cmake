find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf SDL2_mixer)
add_library(mirrapel::sdl ALIAS PkgConfig::SDL2)

# Screenshots are written row by row (engine/platform/PngWriter.h); SDL_image
# loads the same library already.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
add_library(mirrapel::png ALIAS PkgConfig::PNG)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
add_library(mirrapel::sqlite ALIAS PkgConfig::SQLITE3)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(mirrapel::curl ALIAS PkgConfig::CURL)
# The game loads libcurl at its first transfer (engine/platform/CurlLibrary.h),
# so it builds against the headers alone; the tests link the library.
add_library(mirrapel_curl_headers INTERFACE)
target_include_directories(mirrapel_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
target_link_libraries(mirrapel_curl_headers INTERFACE ${CMAKE_DL_LIBS})
add_library(mirrapel::curl_headers ALIAS mirrapel_curl_headers)

pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
add_library(mirrapel::pugixml ALIAS PkgConfig::PUGIXML)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(mirrapel_rapidjson INTERFACE)
target_include_directories(mirrapel_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
add_library(mirrapel::rapidjson ALIAS mirrapel_rapidjson)

if(MIRRAPEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MIRRAPEL_BUILD_BENCHES)
  find_package(benchmark REQUIRED)
endif()
