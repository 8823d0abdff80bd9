# `make package`: a Debian package of the installed copy, in /usr, with the
# project's licence as its machine-readable copyright file and CHANGELOG.md as
# its changelog.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${KORVAN_INSTALL_DOC})

# The changelog in Debian's form, gzip-compressed as Debian ships it: made at build
# time from CHANGELOG.md.
set(korvan_changelog ${CMAKE_BINARY_DIR}/generated/changelog.gz)
add_custom_command(OUTPUT ${korvan_changelog}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${korvan_changelog}
          "-DPACKAGE=korvan" "-DMAINTAINER=${KORVAN_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/debian/changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/debian/changelog.cmake
  COMMENT "Writing the package's changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${korvan_changelog})
install(FILES ${korvan_changelog} DESTINATION ${KORVAN_INSTALL_DOC})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VENDOR "Korvan")
set(CPACK_PACKAGE_CONTACT "${KORVAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen utility for the disks of 8-bit Atari computers")
# The summary is the description's first line; these lines follow it.
set(CPACK_PACKAGE_DESCRIPTION "Korvan opens ATR and XFD disk images and real double-density diskettes,
reads and writes Atari DOS 2.x and SpartaDOS, and lets you browse, extract,
view, copy in, delete and edit in a terminal. It comes with kvdisk, the same
disk layer on the command line, the image converters sorvek and dcmtoatr, the
binary load file repairer brakken, the text converters tessaro, mildrun,
vendrel and atascii-utf8, the BASIC lister basic-list and the binary load file
map xex-map.")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries' packages, as dpkg-shlibdeps finds them (CPack asks the file
# utility which files are programs); without them, the ones of Debian 12.
find_program(KORVAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KORVAN_FILE_UTILITY file)
if(KORVAN_DPKG_SHLIBDEPS AND KORVAN_FILE_UTILITY)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6, zlib1g, libfuse3-3")
endif()
# kvdisk mount and umount as a user who is not root go through fusermount3.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fuse3")
include(CPack)
