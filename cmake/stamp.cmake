# Writes OUT with the build's version-control facts and build time.
find_package(Git QUIET)
set(rev "")
set(vtime "")
set(modified "false")
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(rev "")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%cd --date=format-local:%Y-%m-%dT%H:%M:%SZ
                  OUTPUT_VARIABLE vtime OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT dirty STREQUAL "")
    set(modified "true")
  endif()
endif()
string(TIMESTAMP built "%Y-%m-%dT%H:%M:%SZ" UTC)
set(plus "")
if(modified STREQUAL "true")
  set(plus "+")
endif()
set(stamp "")
if(NOT rev STREQUAL "" AND NOT vtime STREQUAL "")
  foreach(m qorsh qorsh/Harbex qorsh/Velmo qorsh/Brask)
    string(APPEND stamp "${m}=${rev}@${vtime}${plus};")
  endforeach()
endif()
set(content "// Generated at build time.\n\
extern \"C\" const char* qorsh_vcs_revision() { return \"${rev}\"; }\n\
extern \"C\" const char* qorsh_vcs_time() { return \"${vtime}\"; }\n\
extern \"C\" const char* qorsh_vcs_modified() { return \"${modified}\"; }\n\
extern \"C\" const char* qorsh_build_time() { return \"${built}\"; }\n\
extern \"C\" const char* qorsh_module_stamp() { return \"${stamp}\"; }\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
