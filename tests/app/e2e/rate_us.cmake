# A data folder whose next menu visit asks for a rating: the campaign
# answers the panel as a player would and plays all eight missions.
#   -DEXE=<siren-city> -DDIR=<scratch folder> -DPYTHON=<python3>
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/data)
execute_process(COMMAND ${PYTHON} -c "import sqlite3, sys; sqlite3.connect(sys.argv[1]).executescript(\"CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT, WITHOUT ROWID; PRAGMA application_id=1397902928; PRAGMA user_version=1; INSERT INTO prefs VALUES ('rateUs', 7);\")"
                        ${DIR}/data/prefs.sqlite3
                RESULT_VARIABLE code)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "could not write the store")
endif()
execute_process(COMMAND ${EXE} campaign --data-dir ${DIR}/data --trace ${DIR}/trace.jsonl
                RESULT_VARIABLE code OUTPUT_VARIABLE out TIMEOUT 300)
file(READ ${DIR}/trace.jsonl trace)
if(NOT trace MATCHES "Rate us: visit 8")
  message(FATAL_ERROR "the rating panel never came up:\n${out}")
endif()
if(NOT code STREQUAL "0" OR NOT out MATCHES "8 of 8 missions complete")
  message(FATAL_ERROR "exit ${code}:\n${out}")
endif()
