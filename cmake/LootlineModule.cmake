# Shared build settings for our own code: warnings as errors, sanitizers on request.

function(lootline_settings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
  # g++ 12's optimiser can report false alarms inside the standard library (restrict, null
  # dereference, array bounds): in optimised builds they stay warnings, not errors, so that a
  # newer compiler's guess never stops scripts/play. The release build has none today, and
  # scripts/test fails on one in its log; a new one is fixed at our call site (see
  # FieldSetter::Unit in engine/scene/ReflectTraits.h, Haptics::Heard).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict -Wno-error=null-dereference -Wno-error=array-bounds
      -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=stringop-overread>)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(LOOTLINE_SANITIZE)
    # g++'s "undefined" leaves out a float converted to an integer it does not fit
    # (float-cast-overflow), so it is named on its own.
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined,float-cast-overflow
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined,float-cast-overflow)
    # LOOTLINE_CHECK aborts in this build (engine/core/Check.h).
    target_compile_definitions(${target} PUBLIC LOOTLINE_SANITIZE=1)
  endif()
  # The fuzz preset: every library carries libFuzzer's coverage hooks; the fuzz targets link its
  # driver (fuzz/CMakeLists.txt).
  if(LOOTLINE_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# lootline_module(<name> SOURCES files... [DEPS targets...] [PRIVATE_DEPS targets...]) builds the
# listed .cpp files (relative to the calling folder) into the static library lootline_<name>; with
# no SOURCES, the library is an interface one. Includes are written from the project root:
# #include "engine/scene/Scene.h". DEPS are what the library's headers need of others (they reach
# its users); PRIVATE_DEPS what only its .cpp files use.
function(lootline_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(sources)
    add_library(lootline_${name} STATIC ${sources})
    target_include_directories(lootline_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(lootline_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(lootline_${name} INTERFACE)
    target_include_directories(lootline_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(lootline_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  lootline_settings(lootline_${name})
endfunction()

# lootline_test(<name> [DEPS targets...]) builds every .cpp of the calling folder into one
# GoogleTest program and registers its cases with CTest.
# RESOURCE_LOCK names a resource its cases must not share with each other at the same time (the
# X display for window tests).
function(lootline_test name)
  # SERIAL: the tests time themselves against the wall clock, so they run with nothing beside them.
  cmake_parse_arguments(ARG "SERIAL" "RESOURCE_LOCK" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} lootline_testsupport GTest::gtest GTest::gmock
    GTest::gtest_main)
  lootline_settings(test_${name})
  # Tests dereference what they have just looked up (a Ref, GetComponent, a template's root)
  # without checking it first; at -O2 g++ 12 reports each such path as a potential null
  # dereference (the sanitizer build, which runs the tests, stops on a real one). It also reports
  # destroying a table of cases holding shared_ptrs, or a Result, as a read of uninitialised
  # memory inside libstdc++ (shared_ptr_base.h, basic_string.h), though every value is built.
  # Both are silenced for the tests, in optimised builds only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(test_${name} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-Wno-null-dereference -Wno-maybe-uninitialized>)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    LOOTLINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LOOTLINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(extra "")
  if(ARG_RESOURCE_LOCK)
    set(extra RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(ARG_SERIAL)
    list(APPEND extra RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LOOTLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets" ${extra})
endfunction()
