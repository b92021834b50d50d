# The seed is the run: one seed twice writes the same trace, byte for byte,
# and another seed writes a different one.
#   -DEXE=<siren-city> -DDIR=<scratch folder> -DARGS="play;--level;1" -DSEEDS="3;4"
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
list(GET SEEDS 0 first)
list(GET SEEDS 1 second)
foreach(run "${first}.a" "${first}.b" "${second}.a")
  string(REGEX REPLACE "\\..*" "" seed ${run})
  execute_process(COMMAND ${EXE} ${ARGS} --seed ${seed} --trace ${DIR}/${run}.jsonl
                  RESULT_VARIABLE code OUTPUT_QUIET TIMEOUT 300)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "seed ${seed} (${run}): exit ${code}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${first}.a.jsonl ${DIR}/${first}.b.jsonl
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "seed ${first} twice gave two traces: see ${DIR}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${first}.a.jsonl ${DIR}/${second}.a.jsonl
                RESULT_VARIABLE differ)
if(NOT differ)
  message(FATAL_ERROR "seeds ${first} and ${second} gave the same trace: the seed changes nothing")
endif()
