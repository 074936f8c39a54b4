# SPDX-License-Identifier: Apache-2.0
# Tests of what a user reaches outside the program: the man pages, the install, the CMake package, the
# Debian package, the completions, the JSON Lines converter, the version every command tells, the licence,
# the README's transcripts, and the options and suffixes that all of these list, held to the registry's
# table. Each is a script run by bash
# that exits 77, which ctest shows as a skip, when a tool it needs is not installed.
include(GNUInstallDirs)
set(scrivel_ecosystem ${CMAKE_CURRENT_SOURCE_DIR}/ecosystem)

function(scrivel_ecosystem_test name script)
  add_test(NAME ecosystem.${name} COMMAND bash ${scrivel_ecosystem}/${script} ${ARGN})
  set_tests_properties(ecosystem.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

scrivel_ecosystem_test(man-page man-page.sh ${PROJECT_SOURCE_DIR}/doc/scrivel.1 ${scrivel_ecosystem}/diagnostics.txt)
scrivel_ecosystem_test(man-page-converter man-page.sh ${PROJECT_SOURCE_DIR}/doc/scrivel-to-jsonl.1)
scrivel_ecosystem_test(install install.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION}
                       ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_LIBDIR})
scrivel_ecosystem_test(cmake-package cmake-package.sh ${PROJECT_BINARY_DIR})
scrivel_ecosystem_test(package package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
scrivel_ecosystem_test(reproducible reproducible.sh ${PROJECT_SOURCE_DIR})
scrivel_ecosystem_test(completion-bash completion-bash.sh ${PROJECT_SOURCE_DIR}/data/bash-completion/scrivel)
scrivel_ecosystem_test(completion-zsh completion-zsh.sh ${PROJECT_SOURCE_DIR}/data/zsh/_scrivel)
scrivel_ecosystem_test(completion-fish completion-fish.sh ${PROJECT_SOURCE_DIR}/data/fish/scrivel.fish)
scrivel_ecosystem_test(converter converter.sh ${PROJECT_SOURCE_DIR}/examples/tools/scrivel-to-jsonl.py $<TARGET_FILE:scrivel>
                       ${PROJECT_SOURCE_DIR})
scrivel_ecosystem_test(readme readme.sh ${PROJECT_SOURCE_DIR}/README.md $<TARGET_FILE_DIR:scrivel>
                       ${PROJECT_SOURCE_DIR} ${scrivel_ecosystem}/diagnostics.txt)
scrivel_ecosystem_test(licence licence.sh ${PROJECT_SOURCE_DIR})
scrivel_ecosystem_test(format-words format-words.sh $<TARGET_FILE:scrivel_format_words> ${PROJECT_SOURCE_DIR})
# One argument a command: its status when its reader has gone (that of a failed write), its input, the
# command.
scrivel_ecosystem_test(reader-gone reader-gone.sh $<TARGET_FILE:scrivel>
                       1:source:$<TARGET_FILE:scrivel>
                       2:results:${PROJECT_BINARY_DIR}/scrivel-to-jsonl)
# One argument a command: how it tells its version, and the command.
set(scrivel_check_version "")
if(SCRIVEL_CHECK)
  set(scrivel_check_version --version:$<TARGET_FILE:scrivel-check>)
endif()
scrivel_ecosystem_test(version version.sh ${PROJECT_VERSION}
                       strings:$<TARGET_FILE:scrivel>
                       --version:${PROJECT_BINARY_DIR}/scrivel-to-jsonl ${scrivel_check_version})
if(SCRIVEL_CHECK)
  set(scrivel_check_fixtures ${scrivel_ecosystem}/check-fixtures)
  scrivel_ecosystem_test(check-sarif check-sarif.sh $<TARGET_FILE:scrivel-check> ${scrivel_check_fixtures} ${PROJECT_BINARY_DIR})
  add_test(NAME ecosystem.check-matcher
           COMMAND python3 ${scrivel_ecosystem}/check-matcher.py ${PROJECT_SOURCE_DIR}/data/github/scrivel-check-matcher.json
                   $<TARGET_FILE:scrivel-check> ${scrivel_check_fixtures})
endif()
if(SCRIVEL_CHECK)
  scrivel_ecosystem_test(check-man-page check-man-page.sh ${PROJECT_SOURCE_DIR}/doc/scrivel-check.1 $<TARGET_FILE:scrivel-check>)
  scrivel_ecosystem_test(completion-check completion-check.sh $<TARGET_FILE:scrivel-check> ${PROJECT_SOURCE_DIR}/data)
endif()
if(SCRIVEL_CHECK)
  scrivel_ecosystem_test(cmake-check cmake-check.sh ${PROJECT_BINARY_DIR})
endif()
