# SPDX-License-Identifier: GPL-3.0-or-later
# The choice of -Werror for each kind of compiler: run with `cmake -P`.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/warnings.cmake)

set(failures 0)
# setting | compiler id | version | warnings are errors
set(cases
  "AUTO|GNU|12.2.0|ON"
  "AUTO|GNU|14.2.0|ON"
  "AUTO|GNU|13.3.0|OFF"
  "AUTO|GNU|16.1.0|OFF"
  "AUTO|GNU|1.2|OFF"
  "AUTO|GNU|120.0|OFF"
  "AUTO|Clang|14.0.6|OFF"
  "AUTO|Clang|12.0.0|OFF"
  "auto|GNU|12.2.0|ON"
  "ON|GNU|16.1.0|ON"
  "ON|Clang|19.1.7|ON"
  "OFF|GNU|12.2.0|OFF"
  "OFF|GNU|14.2.0|OFF")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 setting)
  list(GET fields 1 id)
  list(GET fields 2 version)
  list(GET fields 3 expected)
  vignettory_warnings_are_errors(actual "${setting}" "${id}" "${version}")
  if(NOT actual STREQUAL expected)
    message("${setting} with ${id} ${version}: ${actual}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} wrong choices")
endif()
