# cmake -DIN=... -DOUT=... -DVERSION_FILE=.../version.txt -P StampBuild.cmake
# Copies IN to OUT with @LOOTLINE_BUILD@ replaced by this build's name, "VERSION-COMMIT" (from
# cmake/Version.cmake's version.txt): the web page's offline copy is kept per build.
file(READ "${VERSION_FILE}" build)
string(STRIP "${build}" build)
string(REPLACE " " "-" LOOTLINE_BUILD "${build}")
configure_file("${IN}" "${OUT}" @ONLY)
