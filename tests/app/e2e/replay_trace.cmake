# A run recorded as a replay, then played back, writes the same trace.
#   -DEXE=<siren-city> -DDIR=<scratch folder> -DARGS="play;--level;2" -DCODE=<exit code>
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${EXE} ${ARGS} --record ${DIR}/run.replay --trace ${DIR}/live.jsonl
                        --data-dir ${DIR}/data
                RESULT_VARIABLE code OUTPUT_QUIET TIMEOUT 300)
if(NOT code STREQUAL "${CODE}")
  message(FATAL_ERROR "the recorded run: exit ${code}, expected ${CODE}")
endif()
execute_process(COMMAND ${EXE} replay ${DIR}/run.replay --trace ${DIR}/replay.jsonl
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
if(NOT code STREQUAL "${CODE}")
  message(FATAL_ERROR "the replay: exit ${code}, expected ${CODE}\n${err}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/first_difference.cmake)
first_difference(${DIR}/live.jsonl ${DIR}/replay.jsonl)
