option(MIRRAPEL_FUZZ "Build the fuzz targets of tests/fuzz (clang, libFuzzer); everything is instrumented for them" OFF)

if(MIRRAPEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MIRRAPEL_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The game's code gets the fuzzer's coverage and both sanitizers; only the
  # fuzz executables link the fuzzer's own main (tests/fuzz/CMakeLists.txt).
  # clang also checks pointer arithmetic on null, which the system's
  # rapidjson does on every parse; that one check is made recoverable so that
  # tests/sanitizer/ubsan.supp can name the header (halt_on_error=1 still
  # stops at any other report of it).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fsanitize-recover=pointer-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize-recover=pointer-overflow)
elseif(MIRRAPEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(MIRRAPEL_SANITIZE OR MIRRAPEL_FUZZ)
  # A checked build: the engine's checks that debug builds make (such as the
  # engine's slots used off the main thread) run here too, under NDEBUG.
  add_compile_definitions(MIRRAPEL_CHECKED=1)
  # The GL modules SDL loads and unloads again for the headless window; every
  # executable keeps them resident (see tests/sanitizer/keep_gl_resident.cpp.in).
  set(gl_modules libGL.so.1 libEGL.so.1 libEGL_mesa.so.0 libGLX_mesa.so.0)
  file(GLOB dri_drivers /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri/swrast_dri.so
                        /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libgallium*.so)
  list(APPEND gl_modules ${dri_drivers})
  list(JOIN gl_modules ":" gl_modules_text)
  set(keep_resident ${CMAKE_BINARY_DIR}/sanitizer/keep_gl_resident.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/tests/sanitizer/keep_gl_resident.cpp.in ${keep_resident} @ONLY)
  add_library(mirrapel_sanitizer_support INTERFACE)
  target_sources(mirrapel_sanitizer_support INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${keep_resident}>)
  target_link_libraries(mirrapel_sanitizer_support INTERFACE ${CMAKE_DL_LIBS})
  link_libraries(mirrapel_sanitizer_support)
endif()
