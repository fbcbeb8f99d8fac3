# GoogleTest from the packaged sources, built for this flavour.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KP_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not ours to hold to -Werror.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

# kp_add_test(NAME SOURCES... [LIBS libs...]): a test program in tests/ whose cases CTest
# runs one by one, side by side, as NAME.Suite.Case (through the emulator when
# cross-built).
function(kp_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kp_test_support ${T_LIBS} gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  kp_depends_on_plugins(${name})
  # Under an emulator the cases are listed when CTest starts, one program after the
  # other (a build listing them side by side would start Wine in a fresh prefix many
  # times over), and a program may take its time to start.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
  else()
    set(discovery DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX ${name}. NO_PRETTY_VALUES ${discovery}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# kp_test_cases(NAME [LARGE regex...] [PROPERTIES name value...]), once per program: every
# case of the test program NAME takes PROPERTIES, and the cases whose Suite.Case
# matches a LARGE regex, which take seconds, carry the label `large` that the edit
# loop (ctest -LE large) leaves out. Applied when CTest has listed the cases.
function(kp_test_cases name)
  cmake_parse_arguments(T "" "" "LARGE;PROPERTIES" ${ARGN})
  set(script "foreach(test IN LISTS ${name}_TESTS)\n")
  if(T_PROPERTIES)
    set(properties)
    foreach(word IN LISTS T_PROPERTIES)
      string(APPEND properties " [==[${word}]==]")
    endforeach()
    string(APPEND script "  set_tests_properties(\"\${test}\" PROPERTIES${properties})\n")
  endif()
  if(T_LARGE)
    list(JOIN T_LARGE "|" large)
    string(APPEND script "  if(test MATCHES [==[^${name}[.](${large})$]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS large)\n  endif()\n")
  endif()
  string(APPEND script "endforeach()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake)
  file(WRITE ${file} "${script}")
  # CTest reads it after the list of cases, which kp_add_test included before.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
