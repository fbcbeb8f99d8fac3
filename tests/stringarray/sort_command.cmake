# plughost sort on a generated file of a million lines, ascending from a file and
# descending from standard input, compared byte for byte with the expected output.
# Defined by the caller: GENERATOR, PLUGHOST, WORK, and EMULATOR when cross-built.
file(MAKE_DIRECTORY ${WORK})

# plughost fails the run when its host references do not balance at exit.
function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PLUGHOST_CHECK_REFERENCES=1 ${EMULATOR} ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

function(expect_same actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${WORK}/${actual} differs from ${expected}")
  endif()
endfunction()

run(${GENERATOR} 1000000 input.txt ascending.txt descending.txt)
run(${PLUGHOST} sort input.txt OUTPUT_FILE sorted.txt)
expect_same(sorted.txt ascending.txt)
run(${PLUGHOST} sort -r INPUT_FILE input.txt OUTPUT_FILE sorted-r.txt)
expect_same(sorted-r.txt descending.txt)
file(REMOVE_RECURSE ${WORK})
message(STATUS "plughost sort matched both orders")
