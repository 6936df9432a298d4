# The game's one version: the project's VERSION (CMakeLists.txt), shared by the program's
# --version, the Debian package, the manual page, the AppStream metadata and the web page's
# offline copy. The commit is read at every build (not only at configure time), so that
# `lootline --version` names the commit the program was built from; the files are rewritten only
# when it changes, so an unchanged tree rebuilds nothing.
#
# Gives LOOTLINE_VERSION, LOOTLINE_RELEASE_DATE (the date of the version's release entry in the
# metadata) and the target lootline_version, which keeps ${LOOTLINE_VERSION_DIR}/LootlineVersion.h
# (LOOTLINE_VERSION, LOOTLINE_COMMIT) and version.txt ("VERSION COMMIT") up to date.
set(LOOTLINE_VERSION "${PROJECT_VERSION}")
set(LOOTLINE_RELEASE_DATE "2027-01-04")
set(LOOTLINE_VERSION_DIR "${CMAKE_BINARY_DIR}/generated")

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DSOURCE=... -DOUT=... -DVERSION=... -P Version.cmake (run by the target below)
  set(commit "unknown")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD WORKING_DIRECTORY "${SOURCE}"
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND head)
      set(commit "${head}")
      # Changes to tracked files not yet committed: the program is not quite that commit.
      execute_process(COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
                      WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE changes ERROR_QUIET)
      if(changes)
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
  file(CONFIGURE OUTPUT "${OUT}/LootlineVersion.h" CONTENT
"// Made by cmake/Version.cmake at build time.
#pragma once
#define LOOTLINE_VERSION \"${VERSION}\"
#define LOOTLINE_COMMIT \"${commit}\"
")
  file(CONFIGURE OUTPUT "${OUT}/version.txt" CONTENT "${VERSION} ${commit}\n")
  return()
endif()

add_custom_target(lootline_version
  COMMAND "${CMAKE_COMMAND}" -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${LOOTLINE_VERSION_DIR}
          -DVERSION=${LOOTLINE_VERSION} -P "${CMAKE_CURRENT_LIST_FILE}"
  BYPRODUCTS "${LOOTLINE_VERSION_DIR}/LootlineVersion.h" "${LOOTLINE_VERSION_DIR}/version.txt"
  COMMENT "" VERBATIM)
