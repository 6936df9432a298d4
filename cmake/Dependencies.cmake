# Every library comes from a Debian package (scripts/setup installs them). Third-party headers are
# system includes so that our warnings-as-errors apply to our own code only.

# lootline_import(<target> INCLUDE dirs... [LIBS files...]) makes an imported target from headers
# and libraries found on the system, for packages that ship no usable CMake or pkg-config file
# (and, in the web build, for the header-only ones). Their headers are system headers.
function(lootline_import target)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS" ${ARGN})
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()

# The web build (emscripten) finds its few libraries its own way.
if(EMSCRIPTEN)
  include(WebDependencies)
  return()
endif()

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json 3.10 CONFIG REQUIRED)
find_package(Threads REQUIRED)

# Recast & Detour ship neither CMake config nor pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
lootline_import(lootline::recast INCLUDE ${RECAST_INCLUDE_DIR}
  LIBS ${DETOUR_CROWD_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})

# stb: header-only use; the implementations are compiled once in engine/render.
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
lootline_import(lootline::stb INCLUDE ${STB_INCLUDE_DIR})

# Sound: OpenAL Soft (Debian libopenal-dev). Its headers are <AL/al.h> in the default include path.
find_library(OPENAL_LIBRARY openal REQUIRED)
find_path(OPENAL_INCLUDE_DIR AL/al.h REQUIRED)
lootline_import(lootline::openal LIBS ${OPENAL_LIBRARY})

# glTF files load through tinygltf (Debian libtinygltf-dev), used as a header with its
# implementation compiled once in engine/mesh, like stb's, so the web build needs no shared library.
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
lootline_import(lootline::tinygltf INCLUDE ${TINYGLTF_INCLUDE_DIR})

if(LOOTLINE_GL)
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  find_package(glfw3 3.3 CONFIG REQUIRED)
endif()

if(LOOTLINE_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(LOOTLINE_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
