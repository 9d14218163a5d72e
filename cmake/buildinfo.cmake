# The build stamp: commit, commit time, whether the tree was modified, the
# build time and our own libraries in the program. The step runs on every
# build, but rewrites stamp.cpp (which only the program itself links; the
# libraries and tests see empty defaults) only when the commit, the modified
# state or the libraries changed, so that a build with nothing changed
# recompiles and relinks nothing. The build time is that of the first build
# of that state.
set(QORSH_STAMP_CPP ${CMAKE_BINARY_DIR}/stamp/stamp.cpp)
string(REPLACE ";" "," stamp_modules "${QORSH_MODULES}")
add_custom_target(buildinfo_stamp_gen
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${QORSH_STAMP_CPP}
          -DMODULES=${stamp_modules} -P ${CMAKE_SOURCE_DIR}/cmake/stamp.cmake
  BYPRODUCTS ${QORSH_STAMP_CPP}
  COMMENT "Stamping the build")
