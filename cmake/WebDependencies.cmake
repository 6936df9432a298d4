# Libraries of the web build (emscripten). Debian's header-only libraries are used as they are,
# through a folder of links: adding /usr/include itself would let glibc's headers shadow the
# emscripten sysroot's. Navigation comes from npm (see engine/nav/web); GL and the window from
# emscripten itself.

set(_links "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_links}")
foreach(_entry glm nlohmann tiny_gltf.h)
  if(NOT EXISTS "/usr/include/${_entry}")
    message(FATAL_ERROR "/usr/include/${_entry} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${_entry}" "${_links}/${_entry}" SYMBOLIC)
endforeach()

lootline_import(glm::glm INCLUDE "${_links}")
lootline_import(nlohmann_json::nlohmann_json INCLUDE "${_links}")
lootline_import(lootline::tinygltf INCLUDE "${_links}")
lootline_import(lootline::stb INCLUDE "/usr/include/stb")
set(TINYGLTF_INCLUDE_DIR "${_links}" CACHE PATH "tiny_gltf.h, through the folder of links" FORCE)

# Sound: emscripten's own OpenAL over Web Audio (nothing to download).
lootline_import(lootline::openal LIBS "-lopenal")

# GL is WebGL 2 (OpenGL ES 3.0) in the browser; the context comes from the canvas (EGL unused).
foreach(_gl OpenGL::OpenGL OpenGL::EGL)
  if(NOT TARGET ${_gl})
    add_library(${_gl} INTERFACE IMPORTED)
  endif()
endforeach()
set_target_properties(OpenGL::OpenGL PROPERTIES
  INTERFACE_LINK_OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")

# emcc runs node with the optimiser, which needs Debian's acorn from /usr/share/nodejs.
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs" CACHE STRING "" FORCE)
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs" CACHE STRING "" FORCE)

# Test programs run under node (emcmake's default flag is refused by node 20; fetch would get in
# the way of emscripten's own file loading).
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch" CACHE STRING "" FORCE)

# The tests that also run on the web (under node) build GoogleTest from Debian's sources.
if(LOOTLINE_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  foreach(_t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_t})
      add_library(GTest::${_t} ALIAS ${_t})
    endif()
  endforeach()
  include(GoogleTest)
endif()

# libc++ 13 has coroutines only as <experimental/coroutine> (engine/scene/Coroutine.h picks it);
# clang 14 calls that deprecated, which is no news here.
add_compile_options(-Wno-deprecated-experimental-coroutine)
