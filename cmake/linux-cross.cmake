# Linux on another processor with Debian's cross compiler for KP_CROSS_TRIPLE, set by the
# flavour's toolchain file before it includes this one. Programs run under qemu-user
# through scripts/qemu-run. zlib is Debian's package for that architecture, unpacked into
# <build>/zlib by scripts/cross-zlib before the first configure (scripts/build does it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KP_CROSS_TRIPLE}-gcc-12)
set(CMAKE_CXX_COMPILER ${KP_CROSS_TRIPLE}-g++-12)
set(KP_CROSS_ZLIB ${CMAKE_BINARY_DIR}/zlib)
set(CMAKE_C_FLAGS_INIT "-isystem ${KP_CROSS_ZLIB}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${KP_CROSS_ZLIB}/usr/include")
set(CMAKE_FIND_ROOT_PATH /usr/${KP_CROSS_TRIPLE} ${KP_CROSS_ZLIB})
set(CMAKE_LIBRARY_PATH ${KP_CROSS_ZLIB}/usr/lib/${KP_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu-run)
# The heaviest tests run smaller under the emulator.
set(KP_EMULATED ON)
