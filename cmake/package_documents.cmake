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

set(doc "${prefix}/share/doc/vignettory")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${source}/debian/copyright" "${doc}/copyright")
file(COPY_FILE "${source}/debian/changelog" "${doc}/changelog.Debian")
compress("${doc}/changelog.Debian")
file(COPY_FILE "${source}/CHANGELOG.md" "${doc}/changelog")
compress("${doc}/changelog")
compress("${prefix}/share/man/man1/vignettory.1")

set(overrides "${prefix}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${source}/debian/vignettory.lintian-overrides" "${overrides}/vignettory")

# As dh_strip strips it: what the install's strip leaves of the compiler's
# notes goes too.
execute_process(COMMAND "${CPACK_VIGNETTORY_STRIP}" --remove-section=.comment --remove-section=.note
  --strip-unneeded "${prefix}/bin/vignettory" RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "strip failed on the program")
endif()
