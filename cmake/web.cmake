# The page: build/web/crtcard.html, one self-contained file with the program as WebAssembly,
# built by emscripten (`make web`, or `emcmake cmake` by hand) from the same sources as the
# Linux program: the program, the run's platform that every back end links (the graphics
# library, the PC services over the back end, run/ and speaker/), the command line with the
# size arithmetic, the scaling, and the page's own back end and start-up in src/platform/web.
find_program(CRTCARD_NODE node REQUIRED)

file(GLOB_RECURSE PAGE_PROGRAM_SOURCES CONFIGURE_DEPENDS src/main/*.cpp src/select/*.cpp
     src/card/*.cpp src/live/*.cpp)
file(GLOB PAGE_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/raster/*.cpp
     src/platform/run/*.cpp src/platform/speaker/*.cpp src/platform/command_line/*.cpp
     src/sizes/*.cpp src/platform/scaling/*.cpp src/platform/web/*.cpp)
# Text made safe to show, for the start-up's messages, as the Linux start-up makes it.
set(PAGE_SHARED_SOURCES src/platform/terminal/printable.cpp)

add_executable(crtcard_page ${PAGE_PROGRAM_SOURCES} ${PAGE_PLATFORM_SOURCES} ${PAGE_SHARED_SOURCES})
target_include_directories(crtcard_page PRIVATE src)
target_compile_definitions(crtcard_page PRIVATE CRTCARD_VERSION="${PROJECT_VERSION}")
# Small code: the page is one file that a phone loads whole. Optimised across files, the
# whole program's calls are inlined or dropped where they are used once: about 0.7 of the size.
# -Os rather than -Oz: 1 % larger, but -Oz at the link leaves even a vector's element access a
# call of its own, and the scaler (which runs over every pixel of the canvas at each change of
# its size) four times slower; a file of its own at -O3 changes nothing across files.
target_compile_options(crtcard_page PRIVATE -Os -flto)
target_link_options(crtcard_page PRIVATE
  -Os -flto
  # The program's waits (bioskey, delay) yield to the browser and come back.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  # The WebAssembly goes into the page beside the JavaScript (assemble.mjs), where the page
  # compiles it once and makes each run's instance of it (instantiateWasm): nothing fetched,
  # from file:// too.
  -sMODULARIZE=1 -sEXPORT_NAME=createCrtcard -sENVIRONMENT=web
  -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -sINCOMING_MODULE_JS_API=page,print,printErr,instantiateWasm)
set_target_properties(crtcard_page PROPERTIES SUFFIX ".js")
# Debian's emscripten finds the acorn modules of its JavaScript optimiser only through
# NODE_PATH.
if(IS_DIRECTORY /usr/share/nodejs)
  set_target_properties(crtcard_page PROPERTIES
                        CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()

set(PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/web/page)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/crtcard.html
  COMMAND ${CRTCARD_NODE} ${PAGE_DIR}/assemble.mjs ${PAGE_DIR}/page.html ${PAGE_DIR}/page.css
          $<TARGET_FILE:crtcard_page> $<TARGET_FILE_DIR:crtcard_page>/crtcard_page.wasm
          ${PAGE_DIR}/page.js ${CMAKE_BINARY_DIR}/crtcard.html
  DEPENDS crtcard_page ${PAGE_DIR}/assemble.mjs ${PAGE_DIR}/page.html ${PAGE_DIR}/page.css
          ${PAGE_DIR}/page.js
  COMMENT "Putting the page together: crtcard.html"
  VERBATIM)
add_custom_target(crtcard_html ALL DEPENDS ${CMAKE_BINARY_DIR}/crtcard.html)
