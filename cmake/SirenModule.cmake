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
# The game's modules share siren_platform's, the tests share test_platform's.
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
    set(web_file FALSE)
    if(rel MATCHES "(^|/)web/")
      set(web_file TRUE)
    endif()
    if(EMSCRIPTEN)
      if(rel IN_LIST SIREN_NATIVE_ONLY_SOURCES)
        continue()
      endif()
    elseif(web_file)
      continue()
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# One object library per source folder. Sources are globbed so that adding a
# file needs no edit here. Object libraries keep every object file, so the
# components' static registrars are never dropped by the linker.
function(siren_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  siren_pick_backends(sources ${sources})
  if(NOT sources)
    # A module with no code yet still has a target to link.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  add_library(siren_${name} OBJECT ${sources})
  target_include_directories(siren_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(siren_${name} PUBLIC ${ARG_DEPS})
  siren_precompile(siren_${name} FROM siren_platform)
endfunction()

# An executable takes every module's objects by linking them directly.
function(siren_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# All game modules, in dependency order.
set(SIREN_GAME_MODULES siren_platform siren_actors siren_mission siren_shell
    siren_ads siren_promo siren_services CACHE INTERNAL "")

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
