# The kit that tests, fuzz targets and benchmarks all link: loading the plug-ins
# into plughost, the scripted test doubles, gzip data made and checked with zlib,
# sample data and whole files. Each of them includes this file; GoogleTest stays out, since
# the fuzz and bench builds have none.
include_guard(GLOBAL)
set(KP_KIT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(kp_kit STATIC ${KP_KIT_DIR}/plugin_kit.cpp ${KP_KIT_DIR}/scripted.cpp ${KP_KIT_DIR}/zlib_data.cpp ${KP_KIT_DIR}/sample_data.cpp
  ${KP_KIT_DIR}/files.cpp)
target_include_directories(kp_kit PUBLIC ${KP_KIT_DIR})
target_compile_definitions(kp_kit PUBLIC ZLIB_CONST)
target_link_libraries(kp_kit PUBLIC plughost_lib ${KP_ZLIB_STATIC})
