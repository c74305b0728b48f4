# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that includes point one way through the program's folders:
#   platform < log < thumbs, tree < app
# and, inside the Qt-free picture core,
#   pixels < files < jpeg, bmp < making
# (thumbs/picture/limits.h below them all, and neither codec including the
# other), and that the Qt-free folders (platform/core, log/core,
# thumbs/picture, thumbs/making) include no Qt header and nothing above
# themselves. Run as
#   cmake -DSOURCE_DIR=<top of the source tree> -P check_include_order.cmake
# It prints every include that breaks the order and fails if there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Each folder, deepest first so that a file matches its own folder, with the
# folders (or single headers) its files may include from (a folder's
# subfolders come with it).
set(folders
  platform/core log/core
  thumbs/picture/pixels thumbs/picture/files thumbs/picture/jpeg thumbs/picture/bmp
  thumbs/picture thumbs/making
  platform log tree thumbs app)
set(picture_limits thumbs/picture/limits.h)
set(may_include_platform/core         platform/core)
set(may_include_log/core              platform/core log/core)
set(may_include_thumbs/picture/pixels platform/core ${picture_limits} thumbs/picture/pixels)
set(may_include_thumbs/picture/files  platform/core ${picture_limits} thumbs/picture/pixels
  thumbs/picture/files)
set(may_include_thumbs/picture/jpeg   platform/core ${picture_limits} thumbs/picture/pixels
  thumbs/picture/files thumbs/picture/jpeg)
set(may_include_thumbs/picture/bmp    platform/core ${picture_limits} thumbs/picture/pixels
  thumbs/picture/files thumbs/picture/bmp)
set(may_include_thumbs/picture        platform/core ${picture_limits})
set(may_include_thumbs/making         platform/core thumbs/picture thumbs/making)
set(may_include_platform              platform)
set(may_include_log                   platform log)
set(may_include_tree                  platform log tree)
set(may_include_thumbs                platform log thumbs)
set(may_include_app                   platform log tree thumbs app)
set(qt_free platform/core log/core thumbs/picture thumbs/making)

set(broken "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp"
  "${SOURCE_DIR}/log/*.h" "${SOURCE_DIR}/log/*.cpp"
  "${SOURCE_DIR}/tree/*.h" "${SOURCE_DIR}/tree/*.cpp"
  "${SOURCE_DIR}/thumbs/*.h" "${SOURCE_DIR}/thumbs/*.cpp"
  "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp")
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

foreach(source IN LISTS sources)
  set(own "")
  foreach(folder IN LISTS folders)
    if(source MATCHES "^${folder}/")
      set(own ${folder})
      break()
    endif()
  endforeach()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" target "${line}")
    if(own IN_LIST qt_free AND line MATCHES "<Q")
      list(APPEND broken "${source}: ${target} (Qt in a Qt-free folder)")
      continue()
    endif()
    # Only the program's own headers, named from the top of the tree.
    if(NOT line MATCHES "\"" OR NOT target MATCHES "/")
      continue()
    endif()
    set(allowed FALSE)
    foreach(lower IN LISTS may_include_${own})
      if(target MATCHES "^${lower}/" OR target STREQUAL lower)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      list(JOIN may_include_${own} ", " lower_folders)
      list(APPEND broken "${source}: ${target} (${own} may include only ${lower_folders})")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " report)
  message(FATAL_ERROR "Includes against the folder order:\n  ${report}")
endif()
message(STATUS "${count} files include in the folder order")
