# `make package`: two Debian packages by CPack, `mirrapel` (the game and its
# desktop files) and `mirrapel-hscore` (the server and its unit). Configure
# with -DCMAKE_INSTALL_PREFIX=/usr for them (the Makefile does): the paths in
# the unit and the manual pages are the configured ones.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirrapel)
set(CPACK_PACKAGE_VENDOR "The Mirrapel developers")
set(CPACK_PACKAGE_CONTACT "The Mirrapel developers <maintainers@mirrapel.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game hscore)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE mirrapel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://mirrapel.org/)
# Depends from the libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME mirrapel)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "tile-matching puzzle game with animal tiles
Mirrapel is a board of 128 animal tiles in pairs, 16 columns by 8 rows.
Two equal tiles vanish when a path of at most three straight lines joins
them through empty cells or the ring around the board. Every level gives
600 seconds; after each match the board slides in the level's direction,
quick matches build combos, and a small stock of hints shows a pair.

A level left through the pause dialog is saved and resumed. Best scores can
be sent to a highscore server (package mirrapel-hscore).")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS mirrapel-hscore)
# The Debian package that holds a library loaded by its soname rather than
# linked, which dpkg-shlibdeps therefore does not see; fallback when none does
# here.
function(mirrapel_package_of soname dirs fallback out)
  find_file(library_file ${soname} PATHS ${dirs} PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE} NO_CACHE)
  set(package ${fallback})
  if(library_file)
    file(REAL_PATH ${library_file} library_real)
    foreach(candidate ${library_file} ${library_real})
      execute_process(COMMAND dpkg-query -S ${candidate} OUTPUT_VARIABLE owner ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(NOT failed AND owner MATCHES "^([^:,]+)")
        set(package ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${package} PARENT_SCOPE)
endfunction()

# libcurl is loaded at the first transfer: at least the version whose
# CURLOPT_PROTOCOLS_STR the client sets.
mirrapel_package_of(libcurl.so.4 "${CURL_LIBRARY_DIRS}" libcurl4 curl_package)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "${curl_package} (>= 7.85.0)")

set(CPACK_DEBIAN_HSCORE_PACKAGE_NAME mirrapel-hscore)
set(CPACK_DEBIAN_HSCORE_PACKAGE_SECTION net)
# deb-systemd-helper and deb-systemd-invoke in the maintainer scripts.
# libpq is loaded when a PostgreSQL store first connects.
mirrapel_package_of(libpq.so.5 "${LIBPQ_LIBRARY_DIRS}" libpq5 pq_package)
set(CPACK_DEBIAN_HSCORE_PACKAGE_DEPENDS "init-system-helpers (>= 1.52), ${pq_package}")
# The game's executable verifies replays (--verify); without it the server
# ranks as before and marks nothing.
set(CPACK_DEBIAN_HSCORE_PACKAGE_RECOMMENDS mirrapel)
set(CPACK_DEBIAN_HSCORE_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/dist/debian-hscore/postinst
  ${CMAKE_SOURCE_DIR}/dist/debian-hscore/prerm
  ${CMAKE_SOURCE_DIR}/dist/debian-hscore/postrm)
set(CPACK_DEBIAN_HSCORE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_HSCORE_DESCRIPTION "highscore server for the Mirrapel game
mirrapel-hscore takes the score submissions of the Mirrapel game, keeps
every device's best score, answers with the player's rank and serves a
leaderboard page. It stores a keyed token instead of any device identifier.

This package runs it as a systemd service (mirrapel-hscore.service) under a
dynamic unprivileged user, listening on loopback until configured.")

include(CPack)
