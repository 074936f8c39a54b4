# SPDX-License-Identifier: Apache-2.0
# Install rules and the Debian package: the binary, the man page and the bash completion under the usual
# GNUInstallDirs places, and a CPack DEB configuration. Included at the end of the top-level CMakeLists.txt.
# The version comes from the project() call there, the one place it is written.
include(GNUInstallDirs)

install(TARGETS scrivel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page is written by hand without a version; the installed copy gets the project version in the
# fourth field of its .TH line.
set(scrivel_man_source ${PROJECT_SOURCE_DIR}/doc/scrivel.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scrivel_man_source})
file(READ ${scrivel_man_source} scrivel_man_page)
string(REPLACE "\n.TH SCRIVEL 1 \"\" \"scrivel\" " "\n.TH SCRIVEL 1 \"\" \"scrivel ${PROJECT_VERSION}\" "
       scrivel_man_versioned "${scrivel_man_page}")
if(scrivel_man_versioned STREQUAL scrivel_man_page)
  message(FATAL_ERROR "doc/scrivel.1: no .TH line of the form .TH SCRIVEL 1 \"\" \"scrivel\" ...")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/scrivel.1 CONTENT "${scrivel_man_versioned}" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/scrivel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion looks here (under each of $XDG_DATA_DIRS) for a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/data/bash-completion/scrivel
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find the marks written in source comments and the lines they stand for")
set(CPACK_PACKAGE_DESCRIPTION
    "scrivel reads C, Ada and other source files and writes, for every mark written in a comment\n\
(such as /**Mark loop below outer */), one line: the mark name, the file, the line the mark\n\
stands for, the part and the position. Analysis, test and coverage tools can then refer to\n\
named places instead of line numbers.")
set(SCRIVEL_PACKAGE_MAINTAINER "scrivel developers <scrivel@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SCRIVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A static binary (the default, SCRIVEL_STATIC) depends on nothing; a dynamic one gets its Depends from
# dpkg-shlibdeps (package dpkg-dev).
if(NOT SCRIVEL_STATIC OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
