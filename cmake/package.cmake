# Installing and packaging on Linux: the manual page, made from its scdoc
# source at build time, and the Debian package that CPack builds
# (./dev package). The program itself is installed by the rule beside its
# target.
include(GNUInstallDirs)

# The version number comes from the one place that defines it.
file(STRINGS ${CMAKE_SOURCE_DIR}/Harbex/buildinfo/version.h version_line
     REGEX "kBuildVersion\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*\"v?([^\"]+)\".*" "\\1" QORSH_VERSION "${version_line}")
if(NOT QORSH_VERSION MATCHES "^[0-9][0-9A-Za-z.+~-]*$")
  message(FATAL_ERROR "no version number in Harbex/buildinfo/version.h")
endif()

# The manual page is part of the default build when scdoc is there; a build
# of the program alone (./dev run) never needs it. QORSH_MANPAGE=ON makes a
# missing scdoc an error, so that a package cannot go out without its page.
option(QORSH_MANPAGE "Require scdoc and the manual page" OFF)
find_program(SCDOC scdoc)
if(SCDOC)
  set(QORSH_MANPAGE_FILE ${CMAKE_BINARY_DIR}/qorsh.1)
  set(manpage_source ${CMAKE_SOURCE_DIR}/docs/qorsh.1.scd)
  # The version number goes into the page's footer.
  add_custom_command(OUTPUT ${QORSH_MANPAGE_FILE}
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DIN=${manpage_source} -DOUT=${QORSH_MANPAGE_FILE}
            -DVERSION=${QORSH_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
    DEPENDS ${manpage_source} ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
    COMMENT "Making the manual page qorsh.1"
    VERBATIM)
  add_custom_target(manpage ALL DEPENDS ${QORSH_MANPAGE_FILE})
  install(FILES ${QORSH_MANPAGE_FILE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  find_program(GROFF groff)
  if(GROFF AND GTest_FOUND)
    # The page renders without a single warning and names every built-in.
    add_test(NAME manpage COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${QORSH_MANPAGE_FILE}
             -DSOURCE=${manpage_source} -DQORSH=$<TARGET_FILE:qorsh>
             -P ${CMAKE_SOURCE_DIR}/cmake/manpage-check.cmake)
  endif()
elseif(QORSH_MANPAGE)
  message(FATAL_ERROR "scdoc is needed for the manual page (apt-get install scdoc)")
else()
  message(STATUS "scdoc not found: the manual page is not built or installed")
endif()

set(QORSH_MAINTAINER "Qorsh maintainers <maintainers@users.noreply.c-seed-7e13450e.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(QORSH_HOMEPAGE "" CACHE STRING "The Homepage field of the Debian package (none when empty)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorsh)
set(CPACK_PACKAGE_VERSION ${QORSH_VERSION})
set(CPACK_PACKAGE_VENDOR "Qorsh")
set(CPACK_PACKAGE_CONTACT ${QORSH_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command prompt for the Windows batch language")
set(CPACK_PACKAGE_DESCRIPTION
    "Qorsh runs command lines and batch files written in the Windows batch language\n"
    "(variables, IF, FOR, GOTO, CALL, SET /A, pipes and redirection) on Linux, with\n"
    "drive letters mapped onto directories, built-in commands such as DIR, COPY,\n"
    "XCOPY, FIND and FINDSTR, and an interactive prompt with line editing, history\n"
    "and completion. Two full-screen editors are built in: EDIT, with menus and\n"
    "dialogs, and VI, a vi-style modal editor.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QORSH_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION shells)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(QORSH_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QORSH_HOMEPAGE})
endif()
# The shared libraries' packages (the C library) come
# from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Manual pages in a package are compressed; a plain install keeps the page
# as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-manpage.cmake)
include(CPack)
