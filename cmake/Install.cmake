# Installs like a Linux game: bin/siren-city, the content in
# share/siren-city/, a desktop entry, hicolor icons, AppStream metadata and
# a manual page; `cpack -G DEB` makes a Debian package of the same files,
# with the binary in games/ as Debian's games go. `uninstall` takes back
# what the last `cmake --install` put in.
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
set(svg_icon ${icon_dir}/scalable/${SIREN_APP_ID}.svg)
add_custom_command(OUTPUT ${icon_files} ${svg_icon}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/gen-icons.py ${icon_dir}
          ${SIREN_APP_ID} ${icon_sizes}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gen-icons.py
  COMMENT "Drawing the icons")
add_custom_target(siren_icons ALL DEPENDS ${icon_files} ${svg_icon})

set(SIREN_MAINTAINER "The Siren City developers <maintainers@siren-city.example>")
set(man_page ${CMAKE_BINARY_DIR}/siren-city.6)
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND siren-city-manual ${man_page}
  COMMAND gzip -9nf ${man_page}
  DEPENDS siren-city-manual
  COMMENT "Writing the manual page" VERBATIM)
add_custom_command(OUTPUT ${changelog}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/debian-changelog
          ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${changelog} ${SIREN_MAINTAINER}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/debian-changelog ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  COMMENT "Writing the package changelog" VERBATIM)
add_custom_target(siren_docs ALL DEPENDS ${man_page}.gz ${changelog})

configure_file(${CMAKE_SOURCE_DIR}/packaging/${SIREN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${SIREN_APP_ID}.metainfo.xml @ONLY)

# Two copies of the binary's rule: a plain install gets bin/, the package
# games/. The package is made of the components "data" and "games".
install(TARGETS siren-city RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT bin)
install(TARGETS siren-city RUNTIME DESTINATION games COMPONENT games EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/siren-city
        COMPONENT data)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${SIREN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT data)
install(FILES ${CMAKE_BINARY_DIR}/${SIREN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
foreach(size ${icon_sizes})
  install(FILES ${icon_dir}/${size}x${size}/${SIREN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT data)
endforeach()
install(FILES ${svg_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT data)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/siren-city COMPONENT data)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/siren-city
        COMPONENT data)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the files of the last cmake --install")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME siren-city)
set(CPACK_PACKAGE_VENDOR "The Siren City developers")
set(CPACK_PACKAGE_CONTACT ${SIREN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "police-mission driving game")
# Debian wants the extended description in lines under 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pick one of eight missions and drive a police vehicle through the city:
catch robbers, escaped prisoners and kidnappers without hitting a
pedestrian, wrecking the vehicle or running out of time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://siren-city.example/)
# Installed per component, cpack writes install_manifest_<component>.txt
# and leaves the plain install's install_manifest.txt to `uninstall`.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL data games)
# The shared libraries' packages come from dpkg-shlibdeps; the font is read
# at run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
