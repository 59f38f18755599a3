# How the program is built for speed. bench/run measures what these choices buy.

# Release builds use -O2 rather than CMake's -O3: at -O3, g++ 12 reports a false
# -Wmaybe-uninitialized inside an inlined std::string assignment (in the hook's
# answer), which -Werror turns into a failure. -O3 would run about 9% fewer
# instructions per hook or check (callgrind) for 8% more code; -O2 keeps that
# warning on and the build free of it.
if(CMAKE_CXX_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
endif()

# A hook runs as a fresh process on every prompt of an agent session, and loading
# and relocating shared libraries (libstdc++ above all) used to be the largest
# fixed cost of such a run, so by default the program is one static
# position-independent executable. The library and the tests link as usual.
# Sanitizer builds need the shared runtime and always link dynamically.
option(QUILLSTEAD_STATIC_LINK "Link the quillstead program statically (faster start-up)" ON)

add_library(quillstead_platform INTERFACE)
if(QUILLSTEAD_STATIC_LINK AND NOT QUILLSTEAD_SANITIZE)
  find_library(quillstead_yaml_archive NAMES libyaml.a REQUIRED)
  find_library(quillstead_pcre2_archive NAMES libpcre2-8.a REQUIRED)
  target_include_directories(quillstead_platform INTERFACE ${YAML_INCLUDE_DIRS} ${PCRE2_INCLUDE_DIRS})
  target_link_libraries(quillstead_platform INTERFACE
    ${quillstead_yaml_archive} ${quillstead_pcre2_archive})
else()
  target_link_libraries(quillstead_platform INTERFACE PkgConfig::YAML PkgConfig::PCRE2)
endif()

# Links an executable target statically when QUILLSTEAD_STATIC_LINK is in effect.
# Debian's compiler makes position-independent code by default, as -static-pie needs.
function(quillstead_link_program target)
  if(QUILLSTEAD_STATIC_LINK AND NOT QUILLSTEAD_SANITIZE)
    target_link_options(${target} PRIVATE -static-pie)
  endif()
endfunction()
