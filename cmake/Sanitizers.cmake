if(MIRRAPEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)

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
