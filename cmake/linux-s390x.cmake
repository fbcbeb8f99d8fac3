# Big-endian 64-bit Linux (s390x), the proof that nothing depends on byte order; programs
# run under qemu-s390x. Built and tested, not shipped.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KP_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
