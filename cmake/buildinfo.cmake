# The build stamp: commit, commit time, whether the tree was modified, and the
# build time. It is written on every build into stamp.cpp, which only the
# program itself links; libraries and tests see empty defaults.
set(QORSH_STAMP_CPP ${CMAKE_BINARY_DIR}/stamp/stamp.cpp)
add_custom_target(buildinfo_stamp_gen ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${QORSH_STAMP_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/stamp.cmake
  BYPRODUCTS ${QORSH_STAMP_CPP}
  COMMENT "Stamping the build")
add_library(buildinfo_stamp INTERFACE)
