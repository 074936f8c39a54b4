# SPDX-License-Identifier: Apache-2.0
# scrivel_add_marks(TARGET <target> OUTPUT <file> [OPTIONS <option>...] [SOURCES <file>...] [CHECK])
#
# Keeps the marks file OUTPUT up to date as part of building TARGET: before TARGET is built, scrivel is
# run when OUTPUT is missing or older than one of the files it read, when a file is added to or removed
# from the list, or when the options change.
#
# - The files are the SOURCES given (relative ones to the current source folder), all of them; without
#   SOURCES, those of the target's SOURCES property that scrivel reads by suffix (.c and .adb, in any
#   letter case), read when the build is generated, so that target_sources calls after this one count.
# - OPTIONS come before the file names on scrivel's command line, as in OPTIONS -c to read headers.
# - scrivel runs in the target's source folder, and the file names in the results are relative to it
#   (src/a.c, or ../gen/b.c for a file outside it); a name that begins with "-" is passed as ./-name.
# - A file of SOURCES that does not exist is an error when the build is generated, as a missing source of
#   add_executable is, unless it has the GENERATED property by the end of the calling folder's
#   CMakeLists.txt; a file read that is gone by the time of the build fails the build.
# - scrivel's diagnostics go to the build log. OUTPUT is replaced only when the run succeeded; when it
#   fails, the build fails and the old file stays as it was.
# - CHECK: scrivel-check then runs on the same files, named by their absolute paths so that an IDE jumps
#   from the build log to the place, and a warning or error fails the build; OUTPUT is written all the
#   same, and the check runs again at the next build until it passes. Needs scrivel::scrivel-check.
# - A relative OUTPUT lies in the current binary folder. The run is the target <target>_marks (with a
#   number after it for a second OUTPUT of the same target).
# Needs the imported executable scrivel::scrivel, which find_package(scrivel) defines.
#
# scrivel runs on the build machine. Under a cross toolchain file that sets
# CMAKE_FIND_ROOT_PATH_MODE_PACKAGE to ONLY, find_package looks for packages inside the target's root alone
# and does not find this one: find it with find_package(scrivel 0.1 REQUIRED NO_CMAKE_FIND_ROOT_PATH), or
# name this folder with -Dscrivel_DIR=<prefix>/lib/cmake/scrivel.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(_scrivel_marks_run ${CMAKE_CURRENT_LIST_DIR}/ScrivelMarksRun.cmake)

function(scrivel_add_marks)
  cmake_parse_arguments(PARSE_ARGV 0 arg "CHECK" "TARGET;OUTPUT" "OPTIONS;SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "scrivel_add_marks: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TARGET OR NOT TARGET "${arg_TARGET}")
    message(FATAL_ERROR "scrivel_add_marks: TARGET must name a target (\"${arg_TARGET}\" does not)")
  endif()
  if(NOT arg_OUTPUT)
    message(FATAL_ERROR "scrivel_add_marks: OUTPUT is missing")
  endif()
  cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
             OUTPUT_VARIABLE output)
  get_target_property(folder "${arg_TARGET}" SOURCE_DIR)
  set(check "")
  if(arg_CHECK)
    if(NOT TARGET scrivel::scrivel-check)
      message(FATAL_ERROR "scrivel_add_marks: CHECK needs scrivel::scrivel-check, which this scrivel lacks")
    endif()
    set(check "$<TARGET_FILE:scrivel::scrivel-check>")
  endif()

  set(run "${arg_TARGET}_marks")
  set(n 1)
  while(TARGET "${run}")
    math(EXPR n "${n} + 1")
    set(run "${arg_TARGET}_marks_${n}")
  endwhile()

  # The request for the run: a CMake script that sets scrivel, the folder, the options and the files. Written
  # when the build is generated, and again only when it changes, so that a file added or removed, or
  # an option changed, makes the marks file out of date.
  #
  # The files are the dependencies of the run, named in DEPENDS (a depfile would do the same under Ninja,
  # but the Makefile generators keep the names of removed files in what they learnt from it, and the run
  # would then be out of date on every build).
  if("SOURCES" IN_LIST ARGV)
    set(sources)
    foreach(source IN LISTS arg_SOURCES)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE source)
      list(APPEND sources "${source}")
    endforeach()
    set(depends ${sources})
    set(by_suffix FALSE)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _scrivel_marks_check_sources [==[${arg_TARGET}]==]
                              [==[${arg_SOURCES}]==] [==[${sources}]==])")
  else()
    set(sources "$<TARGET_PROPERTY:${arg_TARGET},SOURCES>")
    set(by_suffix TRUE)
    # The sources that scrivel reads by suffix, those relative to the target's folder made absolute. The
    # suffixes are those of ScrivelMarksRun.cmake, which picks the same files from the same list.
    set(read "$<FILTER:${sources},INCLUDE,\\.([cC]|[aA][dD][bB])$>")
    set(relative "$<FILTER:${read},EXCLUDE,^/>")
    # The folder as text inside a generator expression.
    string(REPLACE ">" "$<ANGLE-R>" base "${folder}/")
    string(REPLACE "," "$<COMMA>" base "${base}")
    string(REPLACE ";" "$<SEMICOLON>" base "${base}")
    set(depends "$<FILTER:${read},INCLUDE,^/>"
                "$<$<BOOL:${relative}>:${base}$<JOIN:${relative},$<SEMICOLON>${base}>>")
  endif()
  string(REPLACE ";" "]==] [==[" options "${arg_OPTIONS}")
  set(request "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${run}.dir/request-$<CONFIG>.cmake")
  file(GENERATE OUTPUT "${request}" CONTENT "\
set(scrivel [==[$<TARGET_FILE:scrivel::scrivel>]==])
set(scrivel_folder [==[${folder}]==])
set(scrivel_by_suffix ${by_suffix})
set(scrivel_options [==[${options}]==])
set(scrivel_sources [==[$<JOIN:${sources},]==] [==[>]==])
set(scrivel_check [==[${check}]==])
")

  # The command line stays the same whatever changes in the request, as the Makefile generators delete
  # the output of a changed command.
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DREQUEST=${request}" "-DOUTPUT=${output}" -P "${_scrivel_marks_run}"
    DEPENDS "${request}" "$<TARGET_FILE:scrivel::scrivel>" "${_scrivel_marks_run}" ${depends}
    COMMENT "Marks of ${arg_TARGET} into ${output}"
    VERBATIM)
  # The check is a step of its own after the run, so that its failure leaves the marks file in place (make
  # deletes the outputs of a failed step); its stamp exists only once it has passed, so a failed check
  # runs again.
  set(checked "")
  if(arg_CHECK)
    set(checked "${output}.checked")
    add_custom_command(
      OUTPUT "${checked}"
      COMMAND "${CMAKE_COMMAND}" "-DREQUEST=${request}" "-DOUTPUT=${output}" -DCHECK=ON -P "${_scrivel_marks_run}"
      DEPENDS "${output}" "${request}" "${check}" "${_scrivel_marks_run}"
      COMMENT "Check of the marks of ${arg_TARGET}"
      VERBATIM)
  endif()
  add_custom_target("${run}" DEPENDS "${output}" ${checked})
  add_dependencies("${arg_TARGET}" "${run}")
endfunction()

# Run at the end of the calling folder's CMakeLists.txt, when every file that a command there makes is
# known: a file of SOURCES that neither exists nor is GENERATED is an error, as add_executable makes it.
function(_scrivel_marks_check_sources target given sources)
  foreach(name path IN ZIP_LISTS given sources)
    get_source_file_property(generated "${path}" GENERATED)
    if(NOT EXISTS "${path}" AND NOT generated)
      message(SEND_ERROR "scrivel_add_marks: cannot find the file ${name} of SOURCES for ${target}: "
                         "${path} does not exist and is not GENERATED")
    endif()
  endforeach()
endfunction()
cmake_policy(POP)
