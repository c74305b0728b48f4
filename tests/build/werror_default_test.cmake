# SPDX-License-Identifier: GPL-3.0-or-later
# A plain configure, with nothing chosen, leaves warnings shown but not
# fatal: run with `cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -P`.
# Only the Qt-free core is configured, which is enough to see the choice.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DVIGNETTORY_GUI=OFF -DVIGNETTORY_TESTS=OFF -DVIGNETTORY_TOOLS=OFF
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(REMOVE_RECURSE "${BINARY_DIR}")
if(status)
  message(FATAL_ERROR "configuring failed:\n${output}${errors}")
endif()
if(NOT output MATCHES "Warnings are errors: OFF ")
  string(REGEX MATCH "Warnings are errors: [^\n]*" choice "${output}")
  message(FATAL_ERROR "a plain configure chose: ${choice}")
endif()
