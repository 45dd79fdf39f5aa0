# ---- Installation and the Debian package ----
# GNU installation folders: the binary in bin/, the window and measurement modules in
# lib/crtcard/, the manual page, the desktop entry, the icons, the shell completions and the
# documents under share/. The binary finds its modules relative to its own place, so an installed tree works wherever
# it is put, also after it has been moved.
include(GNUInstallDirs)
set(CRTCARD_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/crtcard"
    CACHE STRING "Where the window and measurement modules are installed, relative to the prefix")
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

# The manual page, with the version, the table of modes and the size limits filled in from the
# program's own tables and code; installed compressed, as Debian wants.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_executable(crtcard_man_page tools/man_page.cpp)
target_link_libraries(crtcard_man_page PRIVATE crtcard_command_line)
set(CRTCARD_MAN_PAGE ${PROJECT_BINARY_DIR}/data/crtcard.1)
add_custom_command(
  OUTPUT ${CRTCARD_MAN_PAGE} ${CRTCARD_MAN_PAGE}.gz
  COMMAND crtcard_man_page ${PROJECT_SOURCE_DIR}/data/crtcard.1.in ${CRTCARD_MAN_PAGE}
          VERSION=${PROJECT_VERSION} MODULE_DIR=${CRTCARD_INSTALL_MODULEDIR}
  COMMAND ${GZIP_PROGRAM} -9nf -k ${CRTCARD_MAN_PAGE}
  DEPENDS crtcard_man_page ${PROJECT_SOURCE_DIR}/data/crtcard.1.in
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

# The package's change log, in Debian's form, compressed.
set(CRTCARD_MAINTAINER "The crtcard developers <crtcard@users.noreply.github.com>"
    CACHE STRING "The package's maintainer, as name <address>")
set(VERSION ${PROJECT_VERSION})
set(MAINTAINER ${CRTCARD_MAINTAINER})
configure_file(data/debian/changelog.in ${PROJECT_BINARY_DIR}/data/changelog @ONLY)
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
install(FILES data/completion/crtcard.bash DESTINATION
        ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME crtcard)
install(FILES README.md LICENSE data/debian/copyright ${PROJECT_BINARY_DIR}/data/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make uninstall` (the uninstall target) removes what the last install wrote, as its
# manifest lists it.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake)

# `cpack -G DEB` builds crtcard_<version>_<arch>.deb from the same install rules. Its
# dependencies are those of the linked libraries (dpkg-shlibdeps), SDL2 among them through the
# window module.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crtcard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The crtcard developers")
set(CPACK_PACKAGE_CONTACT ${CRTCARD_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "display test card for the classic PC graphics adapters")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "crtcard draws a test card for the graphics modes of the classic PC
adapters (CGA, MCGA, EGA, VGA, Hercules, IBM 8514, AT&T 6300 and 3270 PC),
laid out for each mode's resolution and pixel aspect: a grid, a large
circle and corner targets for geometry, frequency gratings for
resolution, a sixteen-step dithered grey scale, colour bars, steps and a
palette ramp. It plays a short melody on the speaker and shows a clock.
.
The card is shown in a sharply scaled, aspect-correct window (SDL2), full
screen at the display's own resolution, or written offscreen as an
indexed PNG exact to the pixel, with the melody as a WAV file. It helps
to check and calibrate displays and to compare emulators of old PC
hardware with a reference picture.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
