# Precompiled headers: nearly every file reaches world.h (and so glm and a
# good part of the standard library), and every test includes gtest, so
# each target parses them once instead of once per file.
option(SIREN_PCH "Precompile the widely included headers" ON)
set(SIREN_PCH_HEADERS <algorithm> <cmath> <functional> <memory> <string> <vector>
    ${CMAKE_SOURCE_DIR}/platform/core/world.h ${CMAKE_SOURCE_DIR}/platform/core/log.h)
# ccache caches files built on a precompiled header only with these
# sloppiness settings (its manual's "Precompiled headers").
if(SIREN_PCH)
  foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${CMAKE_${lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endif()
# The game's modules share siren_platform_core's, the tests share test_platform's.
function(siren_precompile target)
  cmake_parse_arguments(ARG "" "FROM" "" ${ARGN})
  if(NOT SIREN_PCH)
    return()
  endif()
  if(ARG_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${SIREN_PCH_HEADERS} ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# Backends: files under a web/ folder are the browser build's; the files
# they replace (SIREN_NATIVE_ONLY_SOURCES, set by cmake/Web.cmake) its only.
function(siren_pick_backends out)
  set(kept)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(EMSCRIPTEN)
      if(rel IN_LIST SIREN_NATIVE_ONLY_SOURCES)
        continue()
      endif()
    elseif(rel MATCHES "(^|/)web/")
      continue()
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# One object library per module of layers.txt. Sources are globbed so that
# adding a file needs no edit here. Object libraries keep every object file,
# so the components' static registrars are never dropped by the linker.
function(siren_module folder)
  siren_module_target(${folder} target)
  siren_module_sources(${folder} sources)
  siren_pick_backends(sources ${sources})
  if(NOT sources)
    # A module with no code yet still has a target to link.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  siren_module_links(${target} ${folder})
  if(folder STREQUAL "platform/core")
    siren_precompile(${target})
  else()
    siren_precompile(${target} FROM siren_platform_core)
  endif()
endfunction()

# An executable takes every module's objects by linking them directly.
function(siren_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# All modules but the app, lowest first.
set(SIREN_GAME_MODULES "")
set(SIREN_PLATFORM_MODULES "")
foreach(folder ${SIREN_MODULE_FOLDERS})
  siren_module_target(${folder} target)
  if(NOT folder STREQUAL "app")
    list(APPEND SIREN_GAME_MODULES ${target})
  endif()
  if(folder MATCHES "^platform/")
    list(APPEND SIREN_PLATFORM_MODULES ${target})
  endif()
endforeach()
set(SIREN_GAME_MODULES ${SIREN_GAME_MODULES} CACHE INTERNAL "")
set(SIREN_PLATFORM_MODULES ${SIREN_PLATFORM_MODULES} CACHE INTERNAL "")

# Tests and benchmarks reach into any module, and so any package.
function(siren_use_every_package target)
  foreach(package sdl gl bullet curl sqlite pugixml stb cli11)
    target_link_libraries(${target} PRIVATE ${SIREN_PACKAGE_${package}})
  endforeach()
  target_include_directories(${target} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS} /usr/include/stb)
endfunction()

# A GoogleTest executable from every .cpp under a tests/ folder.
function(siren_test_suite name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  siren_link_whole(test_${name} ${SIREN_GAME_MODULES})
  if(name STREQUAL "app")
    target_link_libraries(test_${name} PRIVATE siren_app)
  endif()
  target_link_libraries(test_${name} PRIVATE siren_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  siren_use_every_package(test_${name})
  if(name STREQUAL "platform")
    siren_precompile(test_${name} <gtest/gtest.h>)
  else()
    siren_precompile(test_${name} FROM test_platform)
  endif()
  # A window test plays a whole mission on software GL: give it room.
  set(timeout 300)
  if(name STREQUAL "desktop")
    set(timeout 900)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS ${name} TIMEOUT ${timeout})
endfunction()
