# The shipped command carries none of the scripted test doubles: its symbols (nm -C
# of the unstripped program) name no plughost::Scripted class. The host's own
# symbols must show, or the check would pass on a stripped program.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
if(NOT symbols MATCHES "plughost::Host::")
  message(FATAL_ERROR "${PROGRAM} shows no symbols of the host: stripped?")
endif()
string(REGEX MATCHALL "[^\n]*plughost::Scripted[^\n]*" doubles "${symbols}")
if(doubles)
  list(JOIN doubles "\n" shown)
  message(FATAL_ERROR "${PROGRAM} carries scripted test doubles:\n${shown}")
endif()
