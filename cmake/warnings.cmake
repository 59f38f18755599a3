# Compiler warnings for our own targets (never for third-party code).
add_library(quillstead_warnings INTERFACE)
target_compile_options(quillstead_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wdouble-promotion -Wextra-semi)
# g++ 12 reports -Wrestrict inside std::string assignments that cannot overlap
# (a known false positive of its optimiser), and -Wnull-dereference inside the
# standard library's stream buffers in optimised builds, so the latter is not on
# and the former is off; neither says anything about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillstead_warnings INTERFACE -Wno-restrict)
endif()
if(QUILLSTEAD_WERROR)
  target_compile_options(quillstead_warnings INTERFACE -Werror)
endif()

add_library(quillstead_settings INTERFACE)
target_compile_definitions(quillstead_settings INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
