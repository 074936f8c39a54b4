# SPDX-License-Identifier: Apache-2.0
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the tree it has installed for the Debian package, before it
# packs it: what Debian asks of a package beyond the install. The man pages compressed with gzip -9n, the
# zsh completion where Debian's zsh looks, the licence as a machine-readable copyright file in place of
# LICENSE (with the libraries that a static binary holds), CHANGELOG.md as changelog.gz, the converter run by the system's python3, and the lintian
# override for a statically linked binary.
# Every time stamp of the package is the time of the source, so that two builds of one commit give the
# same bytes: the time of the last commit, unless SOURCE_DATE_EPOCH is set (Install.cmake).
# CPACK_SCRIVEL_SOURCE_DIR and the GNUInstallDirs folders come from the CPack configuration.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SCRIVEL_SOURCE_DATE_EPOCH}")
endif()
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}/${CPACK_SCRIVEL_BINDIR}")
  message(FATAL_ERROR "DebFiles.cmake: no ${CPACK_SCRIVEL_BINDIR} in the package tree ${usr}")
endif()
set(doc "${usr}/${CPACK_SCRIVEL_DOCDIR}")

function(gzip_9n source target)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "DebFiles.cmake: gzip -9n ${source}: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages "${usr}/${CPACK_SCRIVEL_MANDIR}/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_9n("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()

# Debian's zsh looks for the completions of packages in vendor-completions, not in site-functions, which
# it keeps for /usr/local.
file(MAKE_DIRECTORY "${usr}/${CPACK_SCRIVEL_DATADIR}/zsh/vendor-completions")
file(GLOB zsh_completions "${usr}/${CPACK_SCRIVEL_DATADIR}/zsh/site-functions/_*")
foreach(completion IN LISTS zsh_completions)
  get_filename_component(name "${completion}" NAME)
  file(RENAME "${completion}" "${usr}/${CPACK_SCRIVEL_DATADIR}/zsh/vendor-completions/${name}")
endforeach()
file(REMOVE_RECURSE "${usr}/${CPACK_SCRIVEL_DATADIR}/zsh/site-functions")

# The copyright file; a static binary also holds parts of the C library and of GCC's runtime libraries,
# whose copyright and licences follow scrivel's.
file(REMOVE "${doc}/LICENSE")
file(READ "${CPACK_SCRIVEL_SOURCE_DIR}/data/debian/copyright" copyright)
if(CPACK_SCRIVEL_STATIC)
  file(READ "${CPACK_SCRIVEL_SOURCE_DIR}/data/debian/copyright-static" static)
  string(APPEND copyright "\n${static}")
endif()
file(WRITE "${doc}/copyright" "${copyright}")

# CHANGELOG.md in the form of a Debian changelog, which lintian reads: one entry for each "## VERSION"
# section, each paragraph and list item of it a "*" item wrapped to 78 columns, signed by the maintainer
# at the time of the source.
# A semicolon would split a CMake list: it stands as <semicolon> until the text is written.
file(READ "${CPACK_SCRIVEL_SOURCE_DIR}/CHANGELOG.md" text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "")
set(item "")
set(version "")
function(flush_item)
  if(item STREQUAL "")
    return()
  endif()
  string(STRIP "${item}" item)
  string(REGEX REPLACE "[ \t]+" ";" words "${item}")
  set(line "  *")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(length GREATER 78 AND NOT line STREQUAL "  *" AND NOT line STREQUAL "   ")
      string(APPEND changelog "${line}\n")
      set(line "   ")
    endif()
    string(APPEND line " ${word}")
  endforeach()
  set(changelog "${changelog}${line}\n" PARENT_SCOPE)
  set(item "" PARENT_SCOPE)
endfunction()
function(close_entry)
  flush_item()
  if(NOT version STREQUAL "")
    string(APPEND changelog "\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n\n")
    set(changelog "${changelog}" PARENT_SCOPE)
  endif()
endfunction()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+)")
    close_entry()
    set(version "${CMAKE_MATCH_1}")
    string(APPEND changelog "scrivel (${version}) unstable; urgency=medium\n\n")
  elseif(version STREQUAL "")
    continue()
  elseif(line MATCHES "^- (.*)")
    flush_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *$")
    flush_item()
  else()
    string(STRIP "${line}" line)
    string(APPEND item " ${line}")
  endif()
endforeach()
close_entry()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
string(REPLACE "<semicolon>" ";" changelog "${changelog}")
file(WRITE "${doc}/changelog" "${changelog}")
gzip_9n("${doc}/changelog" "${doc}/changelog.gz")
file(REMOVE "${doc}/changelog")

set(converter "${usr}/${CPACK_SCRIVEL_BINDIR}/scrivel-to-jsonl")
file(READ "${converter}" text)
string(REGEX REPLACE "^#![^\n]*" "#!/usr/bin/python3" text "${text}")
file(WRITE "${converter}" "${text}")

file(CHMOD "${doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(CPACK_SCRIVEL_STATIC)
  set(overrides "${usr}/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(COPY_FILE "${CPACK_SCRIVEL_SOURCE_DIR}/data/debian/lintian-overrides" "${overrides}/scrivel")
  file(CHMOD "${overrides}/scrivel" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
