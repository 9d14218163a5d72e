# The batch files in tests/windows, each run by tests/windows/run, which
# compares the output byte for byte. The Windows build runs them under Wine
# (drive Z: is the Linux root there); the POSIX build runs the same files
# (drive C: is the root), so both promise the same output, except where a
# NAME.wine.out says what only Windows gives. The cases in tests/windows/wine
# are about Windows alone (the command line a program gets, exit codes
# above 255, Wine's drives) and run only there, with the probe program.
file(GLOB batch_cases CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.bat)
if(WIN32)
  file(GLOB wine_cases CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/wine/*.bat)
  list(APPEND batch_cases ${wine_cases})
  add_executable(probe tests/windows/probe.cpp)
  target_link_libraries(probe shell32)
endif()
foreach(case ${batch_cases})
  get_filename_component(name ${case} NAME_WE)
  if(WIN32)
    add_test(NAME wine_batch_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/run $<TARGET_FILE:qorsh> ${case}
                     ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(wine_batch_${name} PROPERTIES ENVIRONMENT "QORSH_PROBE=$<TARGET_FILE:probe>")
  else()
    add_test(NAME batch_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/run $<TARGET_FILE:qorsh> ${case})
  endif()
endforeach()
if(WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_OBJDUMP)
  # The release program carries no debug sections (and objdump could read
  # its section table).
  add_test(NAME windows_exe_stripped
           COMMAND sh -c "h=$('${CMAKE_OBJDUMP}' -h \"$1\") && ! printf '%s' \"$h\" | grep -q '\\.debug'"
                   sh $<TARGET_FILE:qorsh>)
endif()
