# One static library per source folder. Sources are globbed so that adding a
# file needs no edit here; game modules are linked whole because their
# components register themselves from static initialisers.
function(siren_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(siren_${name} STATIC ${sources})
  target_include_directories(siren_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(siren_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Links module libraries whole, so their static registrars are kept.
function(siren_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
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
  target_link_libraries(test_${name} PRIVATE siren_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()
