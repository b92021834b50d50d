# Runs siren-city once and checks how it ended.
#   -DEXE=<siren-city> -DARGS="play;--level;1" -DCODE=<exit code> [-DMATCH=<regex on stdout>]
#   [-DERR_MATCH=<regex on stderr>]
#   [-DTRACE=<file> -DVIEW_CHECK="<python>;<check_view.py>;..."]: trace the run into
#   the file and have the view checker read it afterwards.
if(DEFINED TRACE AND NOT TRACE STREQUAL "")
  list(APPEND ARGS --trace ${TRACE})
endif()
execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 300)
message("${out}")
if(NOT code STREQUAL "${CODE}")
  message(FATAL_ERROR "siren-city ${ARGS}: exit ${code}, expected ${CODE}\n${err}")
endif()
if(NOT "${MATCH}" STREQUAL "" AND NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "siren-city ${ARGS}: output does not match \"${MATCH}\"")
endif()
if(DEFINED ERR_MATCH AND NOT err MATCHES "${ERR_MATCH}")
  message(FATAL_ERROR "siren-city ${ARGS}: stderr does not match \"${ERR_MATCH}\":\n${err}")
endif()
if(DEFINED VIEW_CHECK AND NOT VIEW_CHECK STREQUAL "")
  execute_process(COMMAND ${VIEW_CHECK} ${TRACE} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "what the run showed is wrong (${TRACE})")
  endif()
endif()
