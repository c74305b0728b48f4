# SPDX-License-Identifier: GPL-3.0-or-later
# Whether compiler warnings stop the build.
#
# On the toolchains the project is proven on, a warning is a fault of ours and
# must not land, so it is an error there. Any other compiler, above all a
# newer one, brings warnings nobody here has seen yet: they are shown, but
# they do not turn a user's build or test run into a failure.

# The compilers that build the suite warning-free: GCC 12 (Debian 12) and
# GCC 14 (Debian 13), by major version.
set(VIGNETTORY_PROVEN_GCC_MAJORS 12 14)

# Sets OUT to ON or OFF for a VIGNETTORY_WERROR SETTING of ON, OFF or AUTO,
# AUTO choosing by the compiler's id and version.
function(vignettory_warnings_are_errors out setting compiler_id compiler_version)
  string(TOUPPER "${setting}" setting)
  if(setting STREQUAL "AUTO")
    string(REGEX MATCH "^[0-9]+" major "${compiler_version}")
    if(compiler_id STREQUAL "GNU" AND major IN_LIST VIGNETTORY_PROVEN_GCC_MAJORS)
      set(result ON)
    else()
      set(result OFF)
    endif()
  elseif(setting)
    set(result ON)
  else()
    set(result OFF)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
