# Reads layers.txt: the modules, lowest first, with the modules and packages
# each uses. siren_module builds a module's library from it, so the build
# links exactly the edges the layout test allows.

# The link targets behind each package name of layers.txt.
set(SIREN_PACKAGE_sdl SDL2::SDL2)
set(SIREN_PACKAGE_gl PkgConfig::EPOXY)
set(SIREN_PACKAGE_bullet ${BULLET_LIBRARIES})
set(SIREN_PACKAGE_curl CURL::libcurl)
set(SIREN_PACKAGE_sqlite SQLite::SQLite3)
set(SIREN_PACKAGE_pugixml pugixml::pugixml)
set(SIREN_PACKAGE_stb stb)
set(SIREN_PACKAGE_cli11 CLI11::CLI11)
set(SIREN_PACKAGE_freetype Freetype::Freetype)
set(SIREN_PACKAGE_harfbuzz PkgConfig::HARFBUZZ)
set(SIREN_PACKAGE_fontconfig Fontconfig::Fontconfig)

# platform/core -> siren_platform_core
function(siren_module_target folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} siren_${name} PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/layers.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/layers.txt siren_layer_lines REGEX "^module ")
set(SIREN_MODULE_FOLDERS "")
foreach(line ${siren_layer_lines})
  if(NOT line MATCHES "^module ([^:]+):([^|#]*)\\|?([^#]*)")
    message(FATAL_ERROR "layers.txt: cannot read '${line}'")
  endif()
  set(folder ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" uses)
  string(STRIP "${CMAKE_MATCH_3}" needs)
  separate_arguments(uses)
  separate_arguments(needs)
  list(APPEND SIREN_MODULE_FOLDERS ${folder})
  set(SIREN_USES_${folder} ${uses})
  set(SIREN_NEEDS_${folder} ${needs})
endforeach()

# A module's own folder, less the folders of modules nested in it.
function(siren_module_sources folder out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(other ${SIREN_MODULE_FOLDERS})
    string(FIND "${other}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Links a module's target to the modules and packages layers.txt gives it.
# Packages stay private: a module above does not reach them through it.
function(siren_module_links target folder)
  foreach(dep ${SIREN_USES_${folder}})
    siren_module_target(${dep} dep_target)
    target_link_libraries(${target} PUBLIC ${dep_target})
  endforeach()
  foreach(package ${SIREN_NEEDS_${folder}})
    target_link_libraries(${target} PRIVATE ${SIREN_PACKAGE_${package}})
    if(package STREQUAL "bullet")
      target_include_directories(${target} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
    elseif(package STREQUAL "stb")
      target_include_directories(${target} SYSTEM PRIVATE /usr/include/stb)
    endif()
  endforeach()
endfunction()
