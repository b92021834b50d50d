# The browser build's headless program against the desktop executable
# (label web): the same campaign, seed for seed. They need build/web from
# `make web`, and skip without it.
find_program(NODE_EXECUTABLE node)
if(NOT NODE_EXECUTABLE)
  return()
endif()
foreach(seed 1 7)
  add_test(NAME web.headless-campaign-${seed}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headless-campaign.sh $<TARGET_FILE:siren-city>
                   ${CMAKE_SOURCE_DIR}/build/web ${seed} ${CMAKE_CURRENT_BINARY_DIR}/web-headless)
  set_tests_properties(web.headless-campaign-${seed} PROPERTIES LABELS web TIMEOUT 300
                       SKIP_RETURN_CODE 77)
endforeach()
