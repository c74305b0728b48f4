# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of `make
# package` before they are packed: what Debian looks for in every package
# besides what the install puts there. The copyright file, the Debian
# changelog and the upstream one go into the package's documentation
# folder, and the manual page
# and the changelogs are compressed as Debian's tools compress them (gzip
# without a name or a time stamp, so that two builds give the same bytes),
# the program stripped of the sections nothing reads at run time, and the
# lintian overrides of the source package's binary package go along.
# dpkg-buildpackage does the same through debhelper.

set(source "${CPACK_VIGNETTORY_SOURCE_DIR}")
foreach(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY})
  if(EXISTS "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/vignettory")
    set(prefix "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}")
  endif()
endforeach()
if(NOT prefix)
  message(FATAL_ERROR "package_documents.cmake: no staged program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(status)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

# Copies FILE of the source tree to DESTINATION, readable by all and
# writable by its owner whatever the source tree's modes (a checkout's umask)
# were, as the install gives the files it copies.
function(add_document file destination)
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}/${file}" "${destination}")
  file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(doc "${prefix}/share/doc/vignettory")
add_document(debian/copyright "${doc}/copyright")
add_document(debian/changelog "${doc}/changelog.Debian")
compress("${doc}/changelog.Debian")
add_document(CHANGELOG.md "${doc}/changelog")
compress("${doc}/changelog")
compress("${prefix}/share/man/man1/vignettory.1")
add_document(debian/vignettory.lintian-overrides "${prefix}/share/lintian/overrides/vignettory")

# Every folder of the package open to all and writable by its owner alone,
# whatever the umask of the user who builds it.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${prefix}/*")
foreach(folder "${prefix}" ${folders})
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# As dh_strip strips it: what the install's strip leaves of the compiler's
# notes goes too.
execute_process(COMMAND "${CPACK_VIGNETTORY_STRIP}" --remove-section=.comment --remove-section=.note
  --strip-unneeded "${prefix}/bin/vignettory" RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "strip failed on the program")
endif()
