# 32-bit Windows DLLs and programs (MinGW-w64, i686); programs run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KP_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
