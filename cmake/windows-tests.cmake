# The batch files in tests/windows, each run by tests/windows/run, which
# compares the output byte for byte. The Windows build runs them under Wine
# (drive Z: is the Linux root there); the POSIX build runs the same files
# (drive C: is the root), so both promise the same output.
file(GLOB batch_cases CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.bat)
foreach(case ${batch_cases})
  get_filename_component(name ${case} NAME_WE)
  if(WIN32)
    add_test(NAME wine_batch_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/run $<TARGET_FILE:qorsh> ${case}
                     ${CMAKE_CROSSCOMPILING_EMULATOR})
  else()
    add_test(NAME batch_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/run $<TARGET_FILE:qorsh> ${case})
  endif()
endforeach()
