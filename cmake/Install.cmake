# Where `cmake --install` puts things, and how the build tree finds the same
# assets for `make run`. The game follows Debian's games layout: the binary in
# games/, its assets in share/games/mirrapel/; everything else goes where
# GNUInstallDirs says (the server in bin/, share/applications/, share/man/,
# ...). Any prefix works: the installed game finds its assets from its own
# folder.
include(GNUInstallDirs)

set(MIRRAPEL_GAMES_BINDIR games CACHE STRING "Where the game binary goes, under the prefix")
set(MIRRAPEL_GAMES_DATADIR ${CMAKE_INSTALL_DATADIR}/games CACHE STRING "Where the game's data folder goes, under the prefix")
set(MIRRAPEL_APP_ID org.mirrapel.Mirrapel)
set(MIRRAPEL_DATA_DESTINATION ${MIRRAPEL_GAMES_DATADIR}/mirrapel)
# The server's files sit beside the game's in the same tree, in a package of
# their own (see Package.cmake).
set(MIRRAPEL_HSCORE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/mirrapel-hscore)
set(MIRRAPEL_GAME_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/mirrapel)
set(MIRRAPEL_UNIT_DESTINATION lib/systemd/system)

# The one path compiled into the game: its data folder relative to its bin/.
file(RELATIVE_PATH mirrapel_data_from_bin ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_GAMES_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_DATA_DESTINATION})
target_compile_definitions(mirrapel PRIVATE MIRRAPEL_DATA_FROM_BIN="${mirrapel_data_from_bin}")

# Beside the built binary, `assets` leads to the source tree's assets: the
# game's last place to look, so the build tree runs as it is.
# (An in-source build has the folder itself there.)
if(NOT CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets SYMBOLIC)
endif()

# Files that name install paths are made at configure time.
set(dist_out ${CMAKE_BINARY_DIR}/dist)
set(MIRRAPEL_VERSION ${PROJECT_VERSION})
set(MIRRAPEL_DATA_FULL_PATH ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_DATA_DESTINATION})
# The desktop entry names the game by its full path: games/ is not on every
# user's PATH (root's has no /usr/games), and a launcher searches only PATH.
set(MIRRAPEL_EXEC_PATH ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_GAMES_BINDIR}/mirrapel)
# The script interface the manual page points to, installed beside the copyright.
set(MIRRAPEL_AUTOMATION_DOC ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_GAME_DOCDIR}/automation.md.gz)
set(MIRRAPEL_UNIT_FULL_PATH ${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_UNIT_DESTINATION}/mirrapel-hscore.service)
foreach(file IN ITEMS ${MIRRAPEL_APP_ID}.desktop ${MIRRAPEL_APP_ID}.metainfo.xml
                      mirrapel.6 mirrapel-hscore.1 mirrapel-hscore.service)
  configure_file(${CMAKE_SOURCE_DIR}/dist/${file}.in ${dist_out}/${file} @ONLY)
endforeach()

# The copyright file carries the font licence's text from the assets (after
# its copyright line), in the copyright format's indented form.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/LICENSE-OFL-Quicksand.txt ofl_lines)
list(REMOVE_AT ofl_lines 0)
set(MIRRAPEL_OFL_TEXT "")
foreach(line IN LISTS ofl_lines)
  string(STRIP "${line}" stripped)
  if(stripped STREQUAL "")
    if(NOT MIRRAPEL_OFL_TEXT STREQUAL "")
      string(APPEND MIRRAPEL_OFL_TEXT " .\n")
    endif()
  else()
    string(APPEND MIRRAPEL_OFL_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" MIRRAPEL_OFL_TEXT "${MIRRAPEL_OFL_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/dist/copyright.in ${dist_out}/copyright @ONLY)

# Manual pages and the Debian changelog go compressed, as Debian wants them
# (gzip -n: no name or time inside, so the bytes do not change from build to build).
find_program(MIRRAPEL_GZIP gzip REQUIRED)
set(compressed)
foreach(pair IN ITEMS "${dist_out}/mirrapel.6|mirrapel.6.gz"
                      "${dist_out}/mirrapel-hscore.1|mirrapel-hscore.1.gz"
                      "${CMAKE_SOURCE_DIR}/dist/changelog|changelog.Debian.gz"
                      "${CMAKE_SOURCE_DIR}/docs/automation.md|automation.md.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${dist_out}/${out}
    COMMAND ${MIRRAPEL_GZIP} -9nc ${in} > ${dist_out}/${out}
    DEPENDS ${in} VERBATIM)
  list(APPEND compressed ${dist_out}/${out})
endforeach()
add_custom_target(mirrapel_dist ALL DEPENDS ${compressed})

# The game.
install(TARGETS mirrapel RUNTIME DESTINATION ${MIRRAPEL_GAMES_BINDIR} COMPONENT game)
# The whole asset folder, whatever sets it holds; its credits and licence
# texts go into the copyright file instead.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${MIRRAPEL_DATA_DESTINATION} COMPONENT game
  PATTERN "*.md" EXCLUDE PATTERN "LICENSE-*" EXCLUDE)
install(FILES ${dist_out}/${MIRRAPEL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${dist_out}/${MIRRAPEL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
foreach(size IN ITEMS 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/mirrapel-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${MIRRAPEL_APP_ID}.png COMPONENT game)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/mirrapel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${MIRRAPEL_APP_ID}.svg COMPONENT game)
install(FILES ${dist_out}/mirrapel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${dist_out}/changelog.Debian.gz ${dist_out}/copyright ${dist_out}/automation.md.gz
  DESTINATION ${MIRRAPEL_GAME_DOCDIR} COMPONENT game)

# The highscore server, as a service.
if(TARGET mirrapel-hscore)
  # It verifies replays with the game's own executable, where the game
  # package installs it.
  target_compile_definitions(mirrapel_hscore_lib PRIVATE
    MIRRAPEL_HSCORE_VERIFIER="${CMAKE_INSTALL_PREFIX}/${MIRRAPEL_GAMES_BINDIR}/mirrapel")
  install(TARGETS mirrapel-hscore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT hscore)
  install(FILES ${dist_out}/mirrapel-hscore.service DESTINATION ${MIRRAPEL_UNIT_DESTINATION} COMPONENT hscore)
  install(FILES ${dist_out}/mirrapel-hscore.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT hscore)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/mirrapel-hscore.conf
    DESTINATION ${MIRRAPEL_HSCORE_DOCDIR}/examples COMPONENT hscore)
  install(FILES ${dist_out}/changelog.Debian.gz ${dist_out}/copyright
    DESTINATION ${MIRRAPEL_HSCORE_DOCDIR} COMPONENT hscore)
endif()
