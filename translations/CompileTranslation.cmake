# cmake -P: checks TS against the sources and compiles it into QM.
# LUPDATE, LRELEASE, LUPDATE_OPTIONS, SOURCES (folders), TS, CHECKED_TS, QM.
file(COPY_FILE ${TS} ${CHECKED_TS})
execute_process(COMMAND ${LUPDATE} ${LUPDATE_OPTIONS} ${SOURCES} -ts ${CHECKED_TS} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "lupdate failed on ${TS}")
endif()

file(READ ${CHECKED_TS} messages)
string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation type=\"unfinished\"" unfinished "${messages}")
if(unfinished)
  list(LENGTH unfinished count)
  set(listing "")
  foreach(message ${unfinished})
    string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" source "${message}")
    string(APPEND listing "\n  ${source}")
  endforeach()
  message(FATAL_ERROR "${count} text(s) of the program have no English translation yet:${listing}\n"
    "Run `cmake --build <build> --target update_translations`, translate them in ${TS} and build again.")
endif()

execute_process(COMMAND ${LRELEASE} -silent ${CHECKED_TS} -qm ${QM} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "lrelease failed on ${TS}")
endif()
