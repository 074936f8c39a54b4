# SPDX-License-Identifier: Apache-2.0
# find_package(scrivel) gives the imported executables scrivel::scrivel and scrivel::scrivel-check (where it
# was built) and the function scrivel_add_marks (ScrivelMarks.cmake beside this file, which also says how a
# cross build finds the package).
include(${CMAKE_CURRENT_LIST_DIR}/scrivel-targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ScrivelMarks.cmake)
