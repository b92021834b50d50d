# Two runs with the same seed write the same trace, byte for byte.
#   -DEXE=<siren-city> -DDIR=<scratch folder> -DARGS="play;--level;2"
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
foreach(run a b)
  execute_process(COMMAND ${EXE} ${ARGS} --seed 7 --trace ${DIR}/${run}.jsonl --data-dir ${DIR}/${run}
                  RESULT_VARIABLE code OUTPUT_QUIET TIMEOUT 300)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "run ${run}: exit ${code}")
  endif()
endforeach()
file(SIZE ${DIR}/a.jsonl size)
if(size LESS 1000)
  message(FATAL_ERROR "the trace is too short to compare (${size} bytes)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/a.jsonl ${DIR}/b.jsonl
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the two traces differ: see ${DIR}/a.jsonl and ${DIR}/b.jsonl")
endif()
