# One place sets the warnings for every target. CI turns MIRRAPEL_WERROR on,
# so a new warning fails the build there; locally it stays a warning.
option(MIRRAPEL_WERROR "Treat compiler warnings as errors" OFF)

function(mirrapel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough)
  if(MIRRAPEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC's flow analysis under the sanitizers' instrumentation reports
    # "may be used uninitialized" inside the standard library (std::regex's
    # std::function); it stays a warning there.
    if(MIRRAPEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()
