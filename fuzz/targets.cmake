# The fuzz targets, shared by the fuzz build (fuzz/CMakeLists.txt) and the corpus
# replays of the ordinary builds (fuzz/replays.cmake).
set(KP_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KP_FUZZ_TARGETS string_array read write)

# The fuzz build has no test programs, so the tests' zlib helpers are built here too.
add_library(kp_fuzz_support STATIC ${KP_FUZZ_DIR}/fuzz_check.cpp ${CMAKE_SOURCE_DIR}/tests/support/zlib_data.cpp)
target_include_directories(kp_fuzz_support PUBLIC ${KP_FUZZ_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(kp_fuzz_support PUBLIC ZLIB_CONST)
target_link_libraries(kp_fuzz_support PUBLIC plughost_testkit ${KP_ZLIB_STATIC})

# kp_add_fuzz_program(PROGRAM TARGET MAIN-SOURCE): TARGET's LLVMFuzzerTestOneInput
# linked with a main (libFuzzer's or the replay's), the failure routine included.
function(kp_add_fuzz_program program target)
  add_executable(${program} ${KP_FUZZ_DIR}/${target}_target.cpp ${ARGN})
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/stringarray)
  target_link_libraries(${program} PRIVATE kp_fuzz_support)
  kp_depends_on_plugins(${program})
endfunction()
