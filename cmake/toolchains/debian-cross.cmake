# What Debian's cross compilers share: the compiler named by its triplet, the multiarch library
# packages (libfoo-dev:arm64 and so on, under /usr/lib/<triplet>) in place of a sysroot, and
# qemu-user to run what was built (CMake uses it for the tests' discovery and for ctest).
#
# Included by one small file per architecture, which sets RUNA_CROSS_TRIPLET,
# RUNA_CROSS_PROCESSOR and RUNA_CROSS_EMULATOR first.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${RUNA_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${RUNA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RUNA_CROSS_TRIPLET}-g++)
# Libraries and CMake package files are looked up under /usr/lib/<triplet>, headers in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${RUNA_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${RUNA_CROSS_EMULATOR})

# Packages are found through the target's own pkg-config files only, and through ours for
# SDL2_mixer: its -dev package cannot be installed for a second architecture (its dependencies
# conflict over the jack packages), but its runtime package can, and its header is the same on
# every architecture (pkgconfig/SDL2_mixer.pc).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_CURRENT_LIST_DIR}/pkgconfig:/usr/lib/${RUNA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
