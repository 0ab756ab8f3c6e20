# 32-bit ARM (armhf: ARMv7, hard float) with Debian's g++-arm-linux-gnueabihf. Programs run under
# qemu-arm with the multiarch C library (libc6:armhf), as the arm64 build's do.
set(RUNA_CROSS_TRIPLET arm-linux-gnueabihf)
set(RUNA_CROSS_PROCESSOR armv7l)
set(RUNA_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
