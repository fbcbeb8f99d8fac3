# Each fuzz target's seed corpus, replayed as an ordinary test.
include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
foreach(target ${KP_FUZZ_TARGETS})
  kp_add_fuzz_program(replay_${target} ${target} ${KP_FUZZ_DIR}/replay_main.cpp)
  set_target_properties(replay_${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME replay_${target} COMMAND replay_${target} ${KP_FUZZ_DIR}/corpus/${target}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endforeach()
