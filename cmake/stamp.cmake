# Writes OUT with the build's version-control facts, our own libraries in it
# (MODULES, comma-separated directory names) and the build time; keeps OUT as
# it is when only the build time would change.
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
set(plus "")
if(modified STREQUAL "true")
  set(plus "+")
endif()
string(REPLACE "," ";" modules "${MODULES}")
set(paths "")
foreach(m ${modules})
  string(APPEND paths "qorsh/${m};")
endforeach()
set(stamp "")
if(NOT rev STREQUAL "" AND NOT vtime STREQUAL "")
  foreach(m qorsh ${paths})
    string(APPEND stamp "${m}=${rev}@${vtime}${plus};")
  endforeach()
endif()

# stamp.cpp with the given build time.
function(stamp_content built out)
  set(${out} "// Generated at build time.\n\
extern \"C\" const char* qorsh_vcs_revision() { return \"${rev}\"; }\n\
extern \"C\" const char* qorsh_vcs_time() { return \"${vtime}\"; }\n\
extern \"C\" const char* qorsh_vcs_modified() { return \"${modified}\"; }\n\
extern \"C\" const char* qorsh_build_time() { return \"${built}\"; }\n\
extern \"C\" const char* qorsh_modules() { return \"${paths}\"; }\n\
extern \"C\" const char* qorsh_module_stamp() { return \"${stamp}\"; }\n" PARENT_SCOPE)
endfunction()

if(EXISTS ${OUT})
  file(READ ${OUT} old)
  string(REGEX MATCH "qorsh_build_time\\(\\) { return \"([^\"]*)\"" found "${old}")
  stamp_content("${CMAKE_MATCH_1}" same)
  if(found AND old STREQUAL same)
    return()
  endif()
endif()
string(TIMESTAMP built "%Y-%m-%dT%H:%M:%SZ" UTC)
stamp_content("${built}" content)
file(WRITE ${OUT} "${content}")
