# The browser build's two programs, from the same objects: siren-city.js for
# the page (a module factory, createSirenCity, with the content packed in
# siren-city.data) and siren-city-headless.js, a plain node program that
# reads and writes the real file system like the desktop executable.
set(SIREN_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where make web puts the page")
set(web_js ${CMAKE_SOURCE_DIR}/platform/web/js)
set(web_common -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sEXPORTED_RUNTIME_METHODS=[FS,ENV] -sEXIT_RUNTIME=1
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    "SHELL:--js-library ${web_js}/library-siren.js" ${SIREN_WEB_LINK_EXTRA})
# For a look inside: -DSIREN_WEB_LINK_EXTRA="-sASSERTIONS=1;-g2".
set(SIREN_WEB_LINK_EXTRA "" CACHE STRING "More link options for both programs")
# The game's one font (Debian's fonts-dejavu-core), packed beside the content.
set(SIREN_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${SIREN_WEB_FONT})
  message(FATAL_ERROR "${SIREN_WEB_FONT} is missing: run scripts/setup (fonts-dejavu-core)")
endif()

set_target_properties(siren-city PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SIREN_WEB_OUT})
target_link_options(siren-city PRIVATE ${web_common}
  -sMODULARIZE=1 -sEXPORT_NAME=createSirenCity -sENVIRONMENT=web
  -lidbfs.js
  "SHELL:--pre-js ${web_js}/pre-browser.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${SIREN_WEB_FONT}@/fonts/DejaVuSans.ttf")
set_property(TARGET siren-city APPEND PROPERTY LINK_DEPENDS ${web_js}/pre-browser.js)

set(SIREN_SOURCE_CONTENT ${CMAKE_SOURCE_DIR}/content)
configure_file(${web_js}/pre-headless.js.in ${CMAKE_BINARY_DIR}/pre-headless.js @ONLY)
add_executable(siren-city-headless ${app_sources})
siren_link_whole(siren-city-headless ${SIREN_GAME_MODULES} siren_app)
set_target_properties(siren-city-headless PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SIREN_WEB_OUT})
target_link_options(siren-city-headless PRIVATE ${web_common} -sENVIRONMENT=node -sNODERAWFS=1
  "SHELL:--pre-js ${CMAKE_BINARY_DIR}/pre-headless.js")
set_property(TARGET siren-city-headless APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/pre-headless.js)
set_property(TARGET siren-city siren-city-headless APPEND PROPERTY LINK_DEPENDS
             ${web_js}/library-siren.js)
