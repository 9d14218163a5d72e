cmake_minimum_required(VERSION 3.25)
# Renders the manual page PAGE with GROFF with every warning on; any warning
# fails the check. Then every built-in command that QORSH's HELP lists must
# be named in the page's source SOURCE.
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 ${PAGE}
                OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${warnings}")
endif()
if(NOT page MATCHES "QORSH")
  message(FATAL_ERROR "groff made no page of ${PAGE}")
endif()

execute_process(COMMAND ${QORSH} /c help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qorsh /c help failed (status ${status})")
endif()
file(READ ${SOURCE} source)
string(REGEX MATCHALL "\n[A-Z]+ " names "${help}")
set(missing "")
foreach(name ${names})
  string(STRIP "${name}" name)
  if(NOT source MATCHES "\\*${name}\\*")
    list(APPEND missing ${name})
  endif()
endforeach()
list(LENGTH names count)
if(count LESS 10 OR missing)
  message(FATAL_ERROR "built-in commands the manual page does not name: ${missing} "
                      "(${count} names in HELP)")
endif()
