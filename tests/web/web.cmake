# The browser tests: node driving Debian's Chromium through Playwright
# against build/web (from `make web`). Each file is one test; a file exits
# 77, a skip, when build/web has not been made.
find_program(NODE_EXECUTABLE node)
if(NOT NODE_EXECUTABLE)
  message(STATUS "node not found: the browser tests (label web) are left out")
  return()
endif()

set(web_tests_dir ${CMAKE_CURRENT_LIST_DIR})
set(web_env
    SIREN_WEB_DIR=${CMAKE_SOURCE_DIR}/build/web
    SIREN_NATIVE=$<TARGET_FILE:siren-city>
    SIREN_WEB_OUT=${CMAKE_CURRENT_BINARY_DIR}/web-out)

# name, file, seconds
foreach(entry query:query:60 serve:serve:60 errors:errors:300 menu:menu:300 drive:drive:300
              saves:saves:300 offline:offline:300 bot:bot:600 durable:durable:300
              tab:tab:300)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 seconds)
  add_test(NAME web.${name} COMMAND ${NODE_EXECUTABLE} ${web_tests_dir}/${file}.test.mjs)
  set_tests_properties(web.${name} PROPERTIES LABELS web TIMEOUT ${seconds}
                       SKIP_RETURN_CODE 77 ENVIRONMENT "${web_env}")
  if(NOT name MATCHES "^(query|serve)$")
    # One browser at a time: each one renders on the CPU with several threads.
    set_tests_properties(web.${name} PROPERTIES RESOURCE_LOCK web-browser)
  endif()
endforeach()
