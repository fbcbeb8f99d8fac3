# 64-bit Windows DLLs and programs (MinGW-w64, x86_64); programs run under 64-bit Wine.
# Windows is LLP64: long stays 32 bits beside 64-bit pointers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KP_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
