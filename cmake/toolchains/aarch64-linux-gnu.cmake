# 64-bit ARM (arm64) with Debian's g++-aarch64-linux-gnu. Programs run under qemu-aarch64 with
# the multiarch C library (libc6:arm64): with the cross toolchain's own copy
# (-L /usr/aarch64-linux-gnu) every condition-variable wait hangs under qemu 7.2.
set(RUNA_CROSS_TRIPLET aarch64-linux-gnu)
set(RUNA_CROSS_PROCESSOR aarch64)
set(RUNA_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
