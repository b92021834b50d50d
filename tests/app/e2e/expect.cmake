# Runs siren-city once and checks how it ended.
#   -DEXE=<siren-city> -DARGS="play;--level;1" -DCODE=<exit code> [-DMATCH=<regex on stdout>]
execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 300)
message("${out}")
if(NOT code STREQUAL "${CODE}")
  message(FATAL_ERROR "siren-city ${ARGS}: exit ${code}, expected ${CODE}\n${err}")
endif()
if(NOT "${MATCH}" STREQUAL "" AND NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "siren-city ${ARGS}: output does not match \"${MATCH}\"")
endif()
