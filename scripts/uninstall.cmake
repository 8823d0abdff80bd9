# `make uninstall`: removes what `make install` put, as the build tree's
# install_manifest.txt lists it, below $DESTDIR, and then the directories of
# Korvan's own (a path component "korvan") that this leaves empty. A file that
# is gone already is passed over; a manifest of another prefix is refused.
#   cmake -DMANIFEST=build/install_manifest.txt -DPREFIX=/usr/local -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST}: nothing was installed from this build tree (make install first)")
endif()
set(destdir "$ENV{DESTDIR}")
file(STRINGS "${MANIFEST}" files)
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
foreach(f IN LISTS files)
  string(FIND "${f}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${f} lies outside ${prefix}: installed with another PREFIX, which uninstalls it")
  endif()
endforeach()

set(dirs "")
foreach(f IN LISTS files)
  set(path "${destdir}${f}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  list(APPEND dirs "${dir}")
endforeach()

# Deepest first, so that a folder's subfolders go before it.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs)
list(REVERSE dirs)
foreach(dir IN LISTS dirs)
  while(NOT dir STREQUAL prefix AND dir MATCHES "/korvan(/|$)")
    file(GLOB left "${destdir}${dir}/*" "${destdir}${dir}/.*")
    if(left OR NOT IS_DIRECTORY "${destdir}${dir}")
      break()
    endif()
    message(STATUS "Removing ${destdir}${dir}/")
    file(REMOVE_RECURSE "${destdir}${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
