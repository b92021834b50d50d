# The browser build (emcmake, or the web preset). The libraries that are not
# header-only come from scripts/web-deps (Debian's sources built for
# WebAssembly); the header-only ones from the system's /usr/include, through
# a folder of links so that the system's C headers stay out of the way.
set(SIREN_WEB_DEPS ${CMAKE_SOURCE_DIR}/build/web-deps CACHE PATH "scripts/web-deps output")
set(deps ${SIREN_WEB_DEPS}/prefix)
if(NOT EXISTS ${deps}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${deps}: run scripts/web-deps ${SIREN_WEB_DEPS} first")
endif()

set(header_only ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_only})
foreach(entry glm nlohmann stb CLI fast_float tweeny tiny_gltf.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/setup web")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${header_only}/${entry} SYMBOLIC)
endforeach()

function(siren_web_interface name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${header_only} ${ARG_INCLUDES})
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  if(ARG_OPTIONS)
    target_compile_options(${name} INTERFACE ${ARG_OPTIONS})
    target_link_options(${name} INTERFACE ${ARG_OPTIONS})
  endif()
endfunction()

siren_web_interface(glm::glm)
siren_web_interface(nlohmann_json::nlohmann_json)
siren_web_interface(CLI11::CLI11)
siren_web_interface(stb)
siren_web_interface(Threads::Threads)
siren_web_interface(SQLite::SQLite3 INCLUDES ${deps}/include LIBS ${deps}/lib/libsqlite3.a)
siren_web_interface(pugixml::pugixml INCLUDES ${deps}/include LIBS ${deps}/lib/libpugixml.a)
siren_web_interface(SDL2::SDL2 INCLUDES ${deps}/include ${deps}/include/SDL2
                    LIBS ${deps}/lib/libSDL2.a)
# Downloads go through the browser's fetch; GL is WebGL 2 (GLES 3), no loader.
siren_web_interface(CURL::libcurl)
siren_web_interface(PkgConfig::EPOXY)
# Text: FreeType and HarfBuzz from scripts/web-deps; the font is packed (no fontconfig).
siren_web_interface(Freetype::Freetype INCLUDES ${deps}/include/freetype2
                    LIBS ${deps}/lib/libfreetype.a)
siren_web_interface(PkgConfig::HARFBUZZ INCLUDES ${deps}/include/harfbuzz
                    LIBS ${deps}/lib/libharfbuzz.a ${deps}/lib/libfreetype.a)
siren_web_interface(Fontconfig::Fontconfig)
set(BULLET_INCLUDE_DIRS ${deps}/include/bullet)
set(BULLET_LIBRARIES ${deps}/lib/libBulletDynamics.a ${deps}/lib/libBulletCollision.a
    ${deps}/lib/libLinearMath.a)

# Emscripten's libc++ has <experimental/coroutine> only.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/platform/web/include)
# No SSE2 in WebAssembly: the JSON reader takes its portable path.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Files that only the desktop build compiles (their web backends live in
# platform/web), and the reverse.
set(SIREN_NATIVE_ONLY_SOURCES platform/net/download.cpp platform/net/url_launch_desktop.cpp
    platform/core/rename_linux.cpp platform/desktop/display_desktop.cpp
    platform/core/host_desktop.cpp platform/desktop/frame_pump_desktop.cpp
    platform/desktop/font_lookup.cpp
    CACHE INTERNAL "")

# C++ exceptions as WebAssembly's own: the game catches its parse and
# picture errors, and the JavaScript form costs every call that may throw.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
