# SPDX-License-Identifier: GPL-3.0-or-later
# What a Debian package of the program holds beyond what every installation
# gets, as install rules of a build configured with
# VIGNETTORY_DEBIAN_PACKAGE=ON, so that `cmake --install`, CPack
# (`make package`) and debhelper's dh_auto_install (`make deb`) all install
# the same and nothing does it a second time (debian/rules turns off the
# debhelper steps that would):
# - the copyright file, the Debian changelog and the upstream one in the
#   package's documentation folder, and the lintian overrides;
# - the manual page and the changelogs compressed as Debian's tools compress
#   them: gzip -9n, with neither a name nor a time stamp, so that two builds
#   give the same bytes;
# - every file readable by all and every folder open to all, writable by its
#   owner alone, whatever the umask of the user who builds;
# - the program stripped as dh_strip strips a program: no symbols, no debug
#   information and no compiler notes. DEB_BUILD_OPTIONS=nostrip leaves it
#   whole, as it leaves it to Debian's tools.
#
# Included after the program's own install rules, so that the strip comes
# after the program is in place.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(vignettory_compressed_dir ${CMAKE_BINARY_DIR}/debian-documents)
set(vignettory_compressed)
# NAME.gz in the build tree, compressed from SOURCE of the source tree.
function(vignettory_compress source name)
  set(output ${vignettory_compressed_dir}/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vignettory_compressed_dir}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    VERBATIM)
  set(vignettory_compressed ${vignettory_compressed} ${output} PARENT_SCOPE)
endfunction()
vignettory_compress(docs/vignettory.1 vignettory.1)
vignettory_compress(debian/changelog changelog.Debian)
vignettory_compress(CHANGELOG.md changelog)
add_custom_target(vignettory_debian_documents ALL DEPENDS ${vignettory_compressed})

set(vignettory_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vignettory)
install(FILES ${vignettory_compressed_dir}/vignettory.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES debian/copyright
  ${vignettory_compressed_dir}/changelog.Debian.gz ${vignettory_compressed_dir}/changelog.gz
  DESTINATION ${vignettory_doc_dir})
install(FILES debian/vignettory.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vignettory)

# The arguments are dh_strip's for a program. A strip that fails fails the
# install.
install(CODE "
  if(NOT \"\$ENV{DEB_BUILD_OPTIONS}\" MATCHES \"(^|[ ,])nostrip([ ,]|\$)\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vignettory\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
