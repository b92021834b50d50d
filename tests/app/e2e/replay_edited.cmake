# A recorded win whose frames are edited to no throttle no longer matches:
# the replay stops at the first state check that differs, with exit 11, and
# a file cut mid-line plays its whole frames and says so.
#   -DEXE=<siren-city> -DDIR=<scratch folder>
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${EXE} play --level 1 --record ${DIR}/run.replay --data-dir ${DIR}/data
                RESULT_VARIABLE code OUTPUT_QUIET TIMEOUT 300)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "the recorded run: exit ${code}, expected 0")
endif()
file(READ ${DIR}/run.replay text)
string(REGEX REPLACE "\"throttle\":[-0-9.e]+" "\"throttle\":0" edited "${text}")
file(WRITE ${DIR}/edited.replay "${edited}")
execute_process(COMMAND ${EXE} replay ${DIR}/edited.replay
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
if(NOT code STREQUAL "11" OR NOT err MATCHES "replay frame [0-9]+: the game's state")
  message(FATAL_ERROR "the edited replay: exit ${code}, expected 11 at a frame\n${err}")
endif()
string(LENGTH "${text}" length)
math(EXPR half "${length} / 2")
string(SUBSTRING "${text}" 0 ${half} cut)
# Mid-line, as a kill leaves it: a few characters into the line after the last whole one.
string(FIND "${cut}" "\n" last REVERSE)
math(EXPR into "${last} + 6")
string(SUBSTRING "${text}" 0 ${into} cut)
file(WRITE ${DIR}/cut.replay "${cut}")
execute_process(COMMAND ${EXE} replay ${DIR}/cut.replay
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
if(NOT err MATCHES "the file ends in a cut line; playing the [0-9]+ whole frames before it")
  message(FATAL_ERROR "the cut replay: exit ${code}\n${err}")
endif()
