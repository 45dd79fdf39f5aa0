# ---- Installation ----
# The Debian package is built from these rules by dpkg-buildpackage and debian/ (make deb).
# GNU installation folders: the binary in bin/, the window and measurement modules in
# lib/crtcard/, the manual page, the desktop entry, the icons, the shell completions and the
# documents under share/. The binary finds its modules relative to its own place, so an installed tree works wherever
# it is put, also after it has been moved.
include(GNUInstallDirs)
# Empty, the modules' folder follows the library folder, which follows the prefix (lib/ below
# /usr/local, lib/<triplet> below /usr on Debian).
set(CRTCARD_INSTALL_MODULEDIR ""
    CACHE STRING "Where the window and measurement modules are installed, relative to the prefix (empty: LIBDIR/crtcard)")
if(NOT CRTCARD_INSTALL_MODULEDIR)
  set(CRTCARD_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/crtcard")
endif()
foreach(folder CMAKE_INSTALL_BINDIR CRTCARD_INSTALL_MODULEDIR)
  if(IS_ABSOLUTE "${${folder}}")
    message(FATAL_ERROR "${folder} must be relative to the prefix, not ${${folder}}, so that "
                        "the installed tree can be moved")
  endif()
endforeach()
file(RELATIVE_PATH CRTCARD_MODULE_FROM_BINARY "/${CMAKE_INSTALL_BINDIR}"
     "/${CRTCARD_INSTALL_MODULEDIR}")
target_compile_definitions(crtcard PRIVATE
                           CRTCARD_MODULE_FROM_BINARY="${CRTCARD_MODULE_FROM_BINARY}")
if(TARGET crtcard_tests)
  # The tests know where a binary looks for its module first.
  target_compile_definitions(crtcard_tests PRIVATE
                             CRTCARD_MODULE_FROM_BINARY="${CRTCARD_MODULE_FROM_BINARY}")
endif()

# The manual page, with the version, the modules' folder below the prefix, the table of modes
# and the size limits filled in from the program's own tables and code; installed compressed,
# as Debian wants. The values are kept in a file that changes only with them, so that a new
# prefix writes the page again.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_executable(crtcard_man_page tools/man_page.cpp)
target_link_libraries(crtcard_man_page PRIVATE crtcard_command_line)
set(CRTCARD_MAN_PAGE ${PROJECT_BINARY_DIR}/data/crtcard.1)
set(CRTCARD_MAN_PAGE_VALUES VERSION=${PROJECT_VERSION} PREFIX=${CMAKE_INSTALL_PREFIX}
                            MODULE_DIR=${CRTCARD_INSTALL_MODULEDIR})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/data/crtcard.1.values
     CONTENT "${CRTCARD_MAN_PAGE_VALUES}\n")
add_custom_command(
  OUTPUT ${CRTCARD_MAN_PAGE} ${CRTCARD_MAN_PAGE}.gz
  COMMAND crtcard_man_page ${PROJECT_SOURCE_DIR}/data/crtcard.1.in ${CRTCARD_MAN_PAGE}
          ${CRTCARD_MAN_PAGE_VALUES}
  COMMAND ${GZIP_PROGRAM} -9nf -k ${CRTCARD_MAN_PAGE}
  DEPENDS crtcard_man_page ${PROJECT_SOURCE_DIR}/data/crtcard.1.in
          ${PROJECT_BINARY_DIR}/data/crtcard.1.values
  COMMENT "Writing the manual page crtcard(1)" VERBATIM)

# The icons: the small ones (16 to 48 pixels) drawn for their size by the window's own icon
# code, the larger ones the card itself, a square card picture averaged down in whole blocks.
add_executable(crtcard_icon tools/icon.cpp src/platform/sdl/icon.cpp)
target_link_libraries(crtcard_icon PRIVATE crtcard_png_reader crtcard_platform)
set(CRTCARD_ICON_SIZES 16 32 48 64 128 256)
set(CRTCARD_ICON_CARD ${PROJECT_BINARY_DIR}/data/card-256.png)
set(CRTCARD_ICONS)
add_custom_command(
  OUTPUT ${CRTCARD_ICON_CARD}
  COMMAND sh -c "exec \"$0\" --png \"$1\" --clock 12:00:00 --size 256x256 </dev/null"
          $<TARGET_FILE:crtcard> ${CRTCARD_ICON_CARD}
  DEPENDS crtcard
  COMMENT "Drawing a 256 by 256 card for the icons" VERBATIM)
foreach(size ${CRTCARD_ICON_SIZES})
  if(size LESS_EQUAL 48)
    set(source --drawn)
    set(source_file)
  else()
    set(source ${CRTCARD_ICON_CARD})
    set(source_file ${CRTCARD_ICON_CARD})
  endif()
  set(icon ${PROJECT_BINARY_DIR}/data/icons/${size}x${size}/crtcard.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data/icons/${size}x${size}
    COMMAND crtcard_icon ${source} ${size} ${icon}
    DEPENDS crtcard_icon ${source_file}
    COMMENT "Making the ${size} by ${size} icon" VERBATIM)
  list(APPEND CRTCARD_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The change log is the Debian package's (debian/changelog), compressed; its latest entry
# must be of this version, or the package would be built under another.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog CRTCARD_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT CRTCARD_CHANGELOG_HEAD MATCHES "^crtcard \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with '${CRTCARD_CHANGELOG_HEAD}', not with an "
                      "entry for version ${PROJECT_VERSION}: add one (dch -v ${PROJECT_VERSION})")
endif()
configure_file(${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/data/changelog COPYONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/data/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k ${PROJECT_BINARY_DIR}/data/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/data/changelog VERBATIM)

add_custom_target(crtcard_data ALL DEPENDS ${CRTCARD_MAN_PAGE}.gz ${CRTCARD_ICONS}
                                           ${PROJECT_BINARY_DIR}/data/changelog.gz)

install(TARGETS crtcard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A module that is only ever opened is not run: read-only, as Debian wants shared objects.
install(TARGETS crtcard_sdl crtcard_measure_module LIBRARY DESTINATION ${CRTCARD_INSTALL_MODULEDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CRTCARD_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/crtcard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The completions of bash, zsh and fish, where each shell looks for those of programs: for zsh
# the vendors' folder below /usr, as Debian has it, the site's folder elsewhere.
install(FILES data/completion/crtcard.bash DESTINATION
        ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME crtcard)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(CRTCARD_ZSH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(CRTCARD_ZSH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
install(FILES data/completion/_crtcard DESTINATION ${CRTCARD_ZSH_COMPLETIONS})
install(FILES data/completion/crtcard.fish DESTINATION
        ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Debian package's build installs debian/copyright and debian/changelog with debhelper, and
# the licence stands in the copyright file there.
option(CRTCARD_INSTALL_COPYRIGHT_AND_CHANGELOG
       "Install LICENSE, the copyright file and the change log in the documents' folder" ON)
if(CRTCARD_INSTALL_COPYRIGHT_AND_CHANGELOG)
  install(FILES LICENSE debian/copyright ${PROJECT_BINARY_DIR}/data/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The card as a web page, where emscripten built it: one file to copy to any device with a
# browser.
if(CRTCARD_PAGE_FILE)
  install(FILES ${CRTCARD_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/crtcard)
endif()

# Each install keeps the list of what it wrote in a manifest of its own DESTDIR and prefix
# (cmake/manifest.cmake), joined to what an earlier install there wrote, so that `make
# uninstall PREFIX=P` removes what was installed under P, whichever prefix was installed
# last. The list is written once every install rule of the project has run: the call is
# deferred to the end of the top folder's rules.
set(CRTCARD_MANIFESTS ${PROJECT_BINARY_DIR}/install_manifests)
function(crtcard_record_manifest)
  install(CODE "set(CRTCARD_MANIFESTS \"${CRTCARD_MANIFESTS}\")
                include(\"${PROJECT_SOURCE_DIR}/cmake/manifest.cmake\")")
  install(CODE [[
    crtcard_manifest_path(manifest "${CRTCARD_MANIFESTS}" "$ENV{DESTDIR}" "${CMAKE_INSTALL_PREFIX}")
    set(files ${CMAKE_INSTALL_MANIFEST_FILES})
    if(EXISTS "${manifest}")
      file(STRINGS "${manifest}" earlier REGEX "^/")
      list(APPEND files ${earlier})
      list(REMOVE_DUPLICATES files)
    endif()
    list(JOIN files "\n" lines)
    file(WRITE "${manifest}"
         "# Installed under ${CMAKE_INSTALL_PREFIX} below DESTDIR '$ENV{DESTDIR}'\n${lines}\n")
  ]])
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL crtcard_record_manifest)

# The uninstall target removes what was installed under the prefix the tree is configured
# for; `make uninstall PREFIX=P` runs the same script for P.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFESTS=${CRTCARD_MANIFESTS} -DPREFIX=${CMAKE_INSTALL_PREFIX}
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake)
