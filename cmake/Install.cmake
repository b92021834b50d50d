# Installs like a Linux game: bin/siren-city, the content in
# share/siren-city/, a desktop entry, hicolor icons and AppStream metadata;
# `cpack -G DEB` makes a Debian package of the same files.
include(GNUInstallDirs)

set(SIREN_APP_ID city.siren.SirenCity)

# The game finds its content from its own executable. The build tree gets
# the same layout (a link beside app/, tests/ and bench/), so build and
# install run alike and nothing looks up the source tree.
file(RELATIVE_PATH SIREN_CONTENT_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/siren-city)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/core/content_dir.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/platform
  PROPERTIES COMPILE_DEFINITIONS SIREN_CONTENT_FROM_BIN="${SIREN_CONTENT_FROM_BIN}")
cmake_path(ABSOLUTE_PATH SIREN_CONTENT_FROM_BIN BASE_DIRECTORY ${CMAKE_BINARY_DIR}/app
           NORMALIZE OUTPUT_VARIABLE build_content)
cmake_path(GET build_content PARENT_PATH build_content_parent)
file(MAKE_DIRECTORY ${build_content_parent})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/content ${build_content} SYMBOLIC)

# Icons drawn by our generator, in the sizes desktops ask for.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icon_sizes 16 24 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${icon_sizes})
  list(APPEND icon_files ${icon_dir}/${size}x${size}/${SIREN_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/gen-icons.py ${icon_dir}
          ${SIREN_APP_ID} ${icon_sizes}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gen-icons.py
  COMMENT "Drawing the icons")
add_custom_target(siren_icons ALL DEPENDS ${icon_files})

configure_file(${CMAKE_SOURCE_DIR}/packaging/${SIREN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${SIREN_APP_ID}.metainfo.xml @ONLY)

install(TARGETS siren-city RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/siren-city)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${SIREN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${SIREN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${icon_sizes})
  install(FILES ${icon_dir}/${size}x${size}/${SIREN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME siren-city)
set(CPACK_PACKAGE_VENDOR "The Siren City developers")
set(CPACK_PACKAGE_CONTACT "The Siren City developers <maintainers@siren-city.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "police-mission driving game")
set(CPACK_PACKAGE_DESCRIPTION "Pick one of eight missions and drive a police vehicle through the \
city: catch robbers, escaped prisoners and kidnappers without hitting a pedestrian, wrecking the \
vehicle or running out of time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://siren-city.example/)
# The shared libraries' packages come from dpkg-shlibdeps; the font is read
# at run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
