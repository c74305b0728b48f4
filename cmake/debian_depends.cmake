# The Debian package's dependencies, read from the system it is built on: the
# package that holds each library the program links, at least in the version
# found here. Package names change between releases (a library's soname or a
# transition renames them), so a list kept by hand fits one release at most.
# dpkg-shlibdeps would do the same but needs dpkg-dev.

# Sets OUT to "package (>= version)" for the installed package that holds
# FILE, or to nothing when dpkg knows no such file.
function(vignettory_debian_dependency out file)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${file}")
    return()
  endif()
  file(REAL_PATH "${file}" path)
  # dpkg may know a library by its place before /usr was merged.
  string(REGEX REPLACE "^/usr/" "/" unmerged "${path}")
  execute_process(COMMAND dpkg-query -S "${path}" "${unmerged}"
    OUTPUT_VARIABLE owners ERROR_QUIET)
  string(REGEX MATCH "^([^:,]+)" package "${owners}")
  if(NOT package)
    return()
  endif()
  execute_process(COMMAND dpkg-query -W "-f=\${Version}" "${package}"
    OUTPUT_VARIABLE version ERROR_QUIET)
  # The upstream version, without the Debian revision.
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  set(${out} "${package} (>= ${version})" PARENT_SCOPE)
endfunction()

# Sets OUT to the comma-separated dependencies for the library FILES, or to
# FALLBACK where dpkg cannot name them (a system that is not Debian's).
function(vignettory_debian_depends out fallback)
  set(depends "")
  foreach(file ${ARGN})
    vignettory_debian_dependency(dependency "${file}")
    if(NOT dependency)
      set(${out} "${fallback}" PARENT_SCOPE)
      return()
    endif()
    list(APPEND depends "${dependency}")
  endforeach()
  list(REMOVE_DUPLICATES depends)
  list(JOIN depends ", " depends)
  set(${out} "${depends}" PARENT_SCOPE)
endfunction()
