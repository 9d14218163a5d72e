cmake_minimum_required(VERSION 3.25)
# Renders the manual page PAGE with GROFF with every warning on; any warning
# fails the check.
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 ${PAGE}
                OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${warnings}")
endif()
if(NOT page MATCHES "QORSH")
  message(FATAL_ERROR "groff made no page of ${PAGE}")
endif()
