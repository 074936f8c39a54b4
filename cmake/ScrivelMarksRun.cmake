# SPDX-License-Identifier: Apache-2.0
# The build step of scrivel_add_marks (ScrivelMarks.cmake), run with cmake -P:
#   -DREQUEST=<request script> -DOUTPUT=<marks file>
# Runs the request's scrivel with its options and files in its folder, its diagnostics going to the
# build log; replaces OUTPUT only when scrivel succeeded.
# With -DCHECK=ON it runs the request's scrivel-check instead, on the same options and files by their
# absolute paths, its findings going to the build log; it fails on a warning or error, and writes the
# stamp OUTPUT.checked only when the check passed.
cmake_policy(VERSION 3.25)
include("${REQUEST}")
set(arguments ${scrivel_options})
set(check_arguments ${scrivel_options})
foreach(source IN LISTS scrivel_sources)
  if(source STREQUAL "")
    continue()
  endif()
  string(TOLOWER "${source}" lower)
  if(scrivel_by_suffix AND NOT lower MATCHES "\\.(c|adb)$")
    continue()
  endif()
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${scrivel_folder}" NORMALIZE OUTPUT_VARIABLE path)
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${scrivel_folder}" OUTPUT_VARIABLE name)
  if(name MATCHES "^-")
    set(name "./${name}")
  endif()
  list(APPEND arguments "${name}")
  list(APPEND check_arguments "${path}")
endforeach()

if(CHECK)
  execute_process(COMMAND "${scrivel_check}" ${check_arguments} WORKING_DIRECTORY "${scrivel_folder}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scrivel-check found a warning or error in the marks (status ${status}); ${OUTPUT} is "
                        "written, and the check runs again at the next build")
  endif()
  file(TOUCH "${OUTPUT}.checked")
  return()
endif()

cmake_path(GET OUTPUT PARENT_PATH folder)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${scrivel}" ${arguments} WORKING_DIRECTORY "${scrivel_folder}"
                OUTPUT_FILE "${OUTPUT}.new" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "scrivel failed (${status}); ${OUTPUT} is left as it was")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
