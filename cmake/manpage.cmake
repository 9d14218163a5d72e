cmake_minimum_required(VERSION 3.25)
# Turns the scdoc source IN into the troff page OUT with SCDOC. VERSION goes
# into the page's footer in place of @VERSION@.
file(READ ${IN} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
set(filled ${OUT}.scd)
file(WRITE ${filled} "${text}")
# The page's date is taken from SOURCE_DATE_EPOCH when it is set, so that a
# build of the same source gives the same page.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${filled} OUTPUT_FILE ${OUT}.new
                ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE ${filled})
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "scdoc failed on ${IN}:\n${errors}")
endif()
# No hyphenation: the page is full of paths and names that a hyphen would
# change (~/.lo-cal). The header macro turns it on, so it goes off after it.
file(READ ${OUT}.new page)
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n" page "${page}")
file(WRITE ${OUT}.new "${page}")
file(RENAME ${OUT}.new ${OUT})
