# Every library comes from a Debian package (scripts/setup installs them). Third-party headers are
# system includes so that our warnings-as-errors apply to our own code only.

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json 3.10 CONFIG REQUIRED)
find_package(Threads REQUIRED)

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
