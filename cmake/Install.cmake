# SPDX-License-Identifier: Apache-2.0
# Install rules and the Debian package: the program and the JSON Lines converter, their man pages, the
# completions for bash, zsh and fish, the licence, and the CMake package (find_package(scrivel)), under
# the usual GNUInstallDirs places; and a CPack DEB configuration. Included at the end of the top-level
# CMakeLists.txt. The version comes from the project() call there, the one place it is written.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS scrivel EXPORT scrivel-targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(scrivel_pages scrivel.1 scrivel-to-jsonl.1)
set(scrivel_completed scrivel)
if(SCRIVEL_CHECK)
  install(TARGETS scrivel-check EXPORT scrivel-targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND scrivel_pages scrivel-check.1)
  list(APPEND scrivel_completed scrivel-check)
endif()

# The converter lies beside the built scrivel under its command name too, so that a PATH with the build
# folder on it has both commands; made when the build is configured (and again when the script changes),
# with the project version put in.
configure_file(${PROJECT_SOURCE_DIR}/examples/tools/scrivel-to-jsonl.py ${PROJECT_BINARY_DIR}/scrivel-to-jsonl
               @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/scrivel-to-jsonl DESTINATION ${CMAKE_INSTALL_BINDIR})

# The time of the source, in seconds since 1970: SOURCE_DATE_EPOCH when it is set, else the time of the
# last commit, else (outside a git checkout of its own, as from a source tarball) the time of
# CHANGELOG.md. It dates the man pages, and the package takes every time stamp from it (DebFiles.cmake),
# so that two builds of one commit, in any folders and at any time, give the same bytes. A new commit
# makes the build configure again, so that the time follows it.
set(scrivel_source_date "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(scrivel_source_date "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --git-path logs/HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE where
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" where "${where}")
    list(LENGTH where length)
    if(status EQUAL 0 AND length EQUAL 2)
      list(GET where 0 top)
      list(GET where 1 log)
      cmake_path(ABSOLUTE_PATH log BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${PROJECT_SOURCE_DIR}" here)
      if(top STREQUAL here)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        RESULT_VARIABLE status OUTPUT_VARIABLE scrivel_source_date ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT status EQUAL 0)
          set(scrivel_source_date "")
        endif()
        if(EXISTS "${log}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${log}")
        endif()
      endif()
    endif()
  endif()
  if(NOT scrivel_source_date MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md scrivel_source_date "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) formats the time of SOURCE_DATE_EPOCH, when it is set, in place of the present.
set(scrivel_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${scrivel_source_date}")
string(TIMESTAMP scrivel_source_day "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${scrivel_saved_epoch}")
if(scrivel_saved_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

# The man pages are written by hand without a version or a date; the installed copies get the day of the
# source in the third field of their .TH line and the project version in the fourth.
foreach(page IN LISTS scrivel_pages)
  set(source ${PROJECT_SOURCE_DIR}/doc/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "\n\\.TH ([A-Z-]+) 1 \"\" \"scrivel\" "
         "\n.TH \\1 1 \"${scrivel_source_day}\" \"scrivel ${PROJECT_VERSION}\" " versioned "${text}")
  if(versioned STREQUAL text)
    message(FATAL_ERROR "doc/${page}: no .TH line of the form .TH NAME 1 \"\" \"scrivel\" ...")
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/${page} CONTENT "${versioned}" @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Each shell looks in its place (under each of $XDG_DATA_DIRS, or on zsh's $fpath) for the completion.
foreach(command IN LISTS scrivel_completed)
  install(FILES ${PROJECT_SOURCE_DIR}/data/bash-completion/${command}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${PROJECT_SOURCE_DIR}/data/zsh/_${command} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  install(FILES ${PROJECT_SOURCE_DIR}/data/fish/${command}.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endforeach()
# The problem matcher for GitHub Actions, for a workflow to register ("::add-matcher::PATH").
if(SCRIVEL_CHECK)
  install(FILES ${PROJECT_SOURCE_DIR}/data/github/scrivel-check-matcher.json DESTINATION ${CMAKE_INSTALL_DATADIR}/scrivel)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package: the imported executable scrivel::scrivel and the function scrivel_add_marks.
set(scrivel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/scrivel)
install(EXPORT scrivel-targets NAMESPACE scrivel:: DESTINATION ${scrivel_cmake_dir})
# Before 1.0 a minor version may change what the function does.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/scrivel-config-version.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/scrivel-config.cmake ${PROJECT_SOURCE_DIR}/cmake/ScrivelMarks.cmake
              ${PROJECT_SOURCE_DIR}/cmake/ScrivelMarksRun.cmake ${PROJECT_BINARY_DIR}/scrivel-config-version.cmake
        DESTINATION ${scrivel_cmake_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find the marks written in source comments and the lines they stand for")
set(CPACK_PACKAGE_DESCRIPTION
    "scrivel reads C, Ada and other source files and writes, for every mark\n\
written in a comment (such as /**Mark loop below outer */), one line: the\n\
mark name, the file, the line the mark stands for, the part and the\n\
position. Analysis, test and coverage tools can then refer to named places\n\
instead of line numbers. scrivel-to-jsonl turns these lines into JSON Lines.\n\
scrivel-check reports the marks that scrivel misreads or misses, as a\n\
compiler reports its warnings, or as JSON Lines or a SARIF log.")
set(SCRIVEL_PACKAGE_MAINTAINER "scrivel developers <scrivel@localhost>"
    CACHE STRING "The Maintainer field of the Debian package: set your own name and address")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SCRIVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The converter is a Python script; scrivel itself needs nothing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# A static binary (the default, SCRIVEL_STATIC) depends on nothing; a dynamic one gets its Depends from
# dpkg-shlibdeps (package dpkg-dev).
if(NOT scrivel_static)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_SCRIVEL_STATIC ${scrivel_static})
# A static binary holds parts of the C library and of GCC's runtime libraries. Debian policy (7.8,
# Built-Using) asks a package to name the source packages of what it incorporates when a licence needs
# their source kept available: the GNU C Library's LGPL does, for a static link; the GCC Runtime Library
# Exception that covers libstdc++ and libgcc does not, so only glibc is named. The version is that of the
# libc.a this build links (from libc6-dev); the copyright file says the rest.
if(scrivel_static)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.a OUTPUT_VARIABLE libc ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  cmake_path(NORMAL_PATH libc)
  execute_process(COMMAND dpkg-query -S "${libc}" OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" "${CMAKE_MATCH_1}"
                    OUTPUT_VARIABLE scrivel_built_using RESULT_VARIABLE status ERROR_QUIET)
    # CPack has no variable for the field, and writes each field's value as it stands: the field goes in
    # after the value of Section.
    if(status EQUAL 0 AND scrivel_built_using MATCHES "^glibc \\(= [^\n]+\\)$")
      string(APPEND CPACK_DEBIAN_PACKAGE_SECTION "\nBuilt-Using: ${scrivel_built_using}")
    endif()
  endif()
endif()
set(CPACK_SCRIVEL_SOURCE_DATE_EPOCH ${scrivel_source_date})
# What Debian asks beyond the install (compressed man pages, copyright, changelog, lintian override).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebFiles.cmake)
set(CPACK_SCRIVEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SCRIVEL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_SCRIVEL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_SCRIVEL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_SCRIVEL_DATADIR ${CMAKE_INSTALL_DATADIR})
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
