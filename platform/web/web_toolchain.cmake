# The browser build (Debian's emscripten): what the desktop build finds through pkg-config and
# CMake packages is set up here. Header-only libraries come from the host's /usr/include through
# a folder that holds only them, so no host C library header is ever seen.
set(CUPFALL_WINDOW OFF CACHE BOOL "The browser build has its own backend" FORCE)
set(CUPFALL_ODE OFF CACHE BOOL "No ODE in the browser" FORCE)
set(CUPFALL_BENCH OFF CACHE BOOL "Google Benchmark has no browser build" FORCE)

set(CUPFALL_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${CUPFALL_HOST_INCLUDE})
foreach(dir nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  if(NOT EXISTS ${CUPFALL_HOST_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${CUPFALL_HOST_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
foreach(target nlohmann_json::nlohmann_json PkgConfig::STB PkgConfig::STB_WINDOW)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${CUPFALL_HOST_INCLUDE})
endforeach()
set_property(TARGET PkgConfig::STB PkgConfig::STB_WINDOW APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES ${CUPFALL_HOST_INCLUDE}/stb)

# Exceptions carry a scene file's errors to the message that names it; the loops vectorise to
# the browser's 128-bit lanes. Every build grows its memory as the pool of balls needs.
add_compile_options(-fexceptions -msimd128)
# Its C++ library keeps coroutines under std::experimental (platform/core/coroutine.h), which
# this compiler warns about at every routine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# cupfall_node_executable(TARGET): the target runs under node as a native program does: the
# real file system, the real environment, and its exit status passed on.
function(cupfall_node_executable target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/platform/web/node_environment.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/web/node_environment.js)
endfunction()
