# Writes the banner's build inputs into OUTPUT. Runs at build time.
# Date and time come from SOURCE_DATE_EPOCH when it is set (reproducible
# builds, read in UTC), else from the build machine's clock.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP month "%b" UTC)
  string(TIMESTAMP day "%d" UTC)
  string(TIMESTAMP year "%Y" UTC)
  string(TIMESTAMP clock "%H:%M:%S" UTC)
else()
  string(TIMESTAMP month "%b")
  string(TIMESTAMP day "%d")
  string(TIMESTAMP year "%Y")
  string(TIMESTAMP clock "%H:%M:%S")
endif()
# Same shape as the compiler's __DATE__: "Dec 16 2026", "Dec  6 2026".
string(REGEX REPLACE "^0" " " day "${day}")
set(date "${month} ${day} ${year}")

set(revision "0")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short HEAD
                  OUTPUT_VARIABLE git_out RESULT_VARIABLE git_rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_rc EQUAL 0 AND git_out MATCHES "^[0-9a-f]+$")
    set(revision "${git_out}")
  endif()
endif()

set(content "// Generated at build time; do not edit.
#include \"common/build_info.h\"

const char kPackageVersionText[] = \"uxt ${PACKAGE_VERSION}\";
const char kBuildDate[] = \"${date}\";
const char kBuildTime[] = \"${clock}\";
const char kSourceRevision[] = \"${revision}\";
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${content}")
  file(WRITE "${OUTPUT}" "${content}")
endif()
