# Removes what was installed under PREFIX below DESTDIR (from the environment), as the
# manifest of that install in the folder MANIFESTS lists it, then the program's own folders
# (lib/crtcard, share/doc/crtcard) once they are empty. Shared folders such as bin/ stay.
# Where nothing is recorded as installed there (never installed, or uninstalled already),
# it says so and changes nothing.
#
#     cmake -DMANIFESTS=BUILD/install_manifests -DPREFIX=P -P cmake/uninstall.cmake
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)
crtcard_manifest_path(manifest "${MANIFESTS}" "$ENV{DESTDIR}" "${PREFIX}")
if(NOT EXISTS "${manifest}")
  message(STATUS "Nothing to uninstall: no install under $ENV{DESTDIR}${PREFIX} is recorded "
                 "in ${MANIFESTS}")
  return()
endif()
file(STRINGS "${manifest}" installed REGEX "^/")
set(folders)
foreach(file ${installed})
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "crtcard")
    list(APPEND folders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder ${folders})
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${manifest}")
