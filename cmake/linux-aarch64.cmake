# 64-bit ARM Linux (aarch64); programs run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KP_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
