# SPDX-License-Identifier: GPL-3.0-or-later
# The application icon at the fixed sizes of the hicolor theme, drawn from the
# one scalable design at build time, and the same pictures built into the
# program for its window icon.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(VIGNETTORY_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/${VIGNETTORY_APP_ID}.svg)
set(VIGNETTORY_ICON_SIZES 48 128 256)
set(VIGNETTORY_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

set(VIGNETTORY_ICON_PNGS)
foreach(size ${VIGNETTORY_ICON_SIZES})
  set(png ${VIGNETTORY_ICON_DIR}/${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VIGNETTORY_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${VIGNETTORY_ICON_SVG}
    DEPENDS ${VIGNETTORY_ICON_SVG}
    COMMENT "Drawing the ${size} px application icon"
    VERBATIM)
  list(APPEND VIGNETTORY_ICON_PNGS ${png})
endforeach()
add_custom_target(vignettory_icons ALL DEPENDS ${VIGNETTORY_ICON_PNGS})

# In the program they are :/icons/48.png and so on.
qt_add_resources(vignettory_gui vignettory_window_icons
  PREFIX /icons
  BASE ${VIGNETTORY_ICON_DIR}
  FILES ${VIGNETTORY_ICON_PNGS})
