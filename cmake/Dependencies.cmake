# Every library comes from a Debian package (scripts/setup installs them). Third-party headers are
# system includes so that our warnings-as-errors apply to our own code only.

# The web build (emscripten) finds its few libraries its own way.
if(EMSCRIPTEN)
  include(WebDependencies)
  return()
endif()

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json 3.10 CONFIG REQUIRED)
find_package(Threads REQUIRED)

# Bullet: only the collision module and LinearMath. Debian's BulletConfig.cmake is broken, so use
# CMake's own find module.
find_package(Bullet MODULE REQUIRED)
if(NOT TARGET lootline::bullet)
  add_library(lootline::bullet INTERFACE IMPORTED)
  set_target_properties(lootline::bullet PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${BULLET_COLLISION_LIBRARY};${BULLET_MATH_LIBRARY}")
endif()

# Recast & Detour ship neither CMake config nor pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
if(NOT TARGET lootline::recast)
  add_library(lootline::recast INTERFACE IMPORTED)
  set_target_properties(lootline::recast PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${DETOUR_CROWD_LIBRARY};${DETOUR_LIBRARY};${RECAST_LIBRARY}")
endif()

# stb: header-only use; the implementations are compiled once in engine/render.
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
if(NOT TARGET lootline::stb)
  add_library(lootline::stb INTERFACE IMPORTED)
  set_target_properties(lootline::stb PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${STB_INCLUDE_DIR}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${STB_INCLUDE_DIR}")
endif()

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
