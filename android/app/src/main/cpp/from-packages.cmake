# The phone's library checked on Linux without the NDK: the target architecture's packages in
# place of the source trees (found through the cross toolchain's pkg-config), jni.h from the JDK,
# android/log.h and liblog from Debian's android-liblog-dev, and __ANDROID__ defined for every
# source, so that the phone's own branches are what is compiled. Included by CMakeLists.txt.

if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "runa: RUNA_ANDROID_DEPENDENCIES=packages is a check for a cross build; "
                      "give a toolchain file (cmake/toolchains/aarch64-linux-gnu.cmake)")
endif()
add_compile_definitions(__ANDROID__=1)

find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
foreach(found SDL2 SDL2_MIXER SDL2_TTF PNG TINYXML2)
  message(STATUS "runa: ${found} ${${found}_VERSION} from the ${CMAKE_LIBRARY_ARCHITECTURE} packages")
endforeach()
target_link_libraries(runa_dep_sdl2 INTERFACE PkgConfig::SDL2)
target_link_libraries(runa_dep_sdl2_mixer INTERFACE PkgConfig::SDL2_MIXER)
target_link_libraries(runa_dep_sdl2_ttf INTERFACE PkgConfig::SDL2_TTF)
target_link_libraries(runa_dep_png INTERFACE PkgConfig::PNG)

# android/log.h and liblog (android-liblog-dev:<architecture>).
find_path(RUNA_ANDROID_LOG_INCLUDE android/log.h PATHS /usr/include/android NO_DEFAULT_PATH)
find_library(RUNA_ANDROID_LOG log PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android
             NO_DEFAULT_PATH)
if(NOT RUNA_ANDROID_LOG_INCLUDE OR NOT RUNA_ANDROID_LOG)
  message(FATAL_ERROR "runa: no android/log.h or liblog for ${CMAKE_LIBRARY_ARCHITECTURE} "
                      "(Debian: android-liblog-dev:<architecture>)")
endif()
target_include_directories(runa_dep_android SYSTEM INTERFACE ${RUNA_ANDROID_LOG_INCLUDE})
target_link_libraries(runa_dep_android INTERFACE ${RUNA_ANDROID_LOG})

# jni.h and jni_md.h of the JDK (they hold no machine code; the glue never links the VM).
if(NOT JAVA_HOME)
  find_program(RUNA_JAVAC javac REQUIRED)
  get_filename_component(RUNA_JAVAC ${RUNA_JAVAC} REALPATH)
  get_filename_component(JAVA_HOME ${RUNA_JAVAC} DIRECTORY)
  get_filename_component(JAVA_HOME ${JAVA_HOME} DIRECTORY)
endif()
if(NOT EXISTS ${JAVA_HOME}/include/jni.h)
  message(FATAL_ERROR "runa: no jni.h in ${JAVA_HOME}/include (set JAVA_HOME to a JDK)")
endif()
target_include_directories(runa_dep_android SYSTEM INTERFACE ${JAVA_HOME}/include
                                                             ${JAVA_HOME}/include/linux)

# The library run off the phone under qemu-user: SDL's entry and the entry point driven by hand.
function(runa_add_phone_smoke)
  add_executable(runa_phone_smoke ${RUNA_ROOT}/tests/android/phone_smoke.cpp)
  # Only the library: the engine inside it is the one the program talks to.
  target_include_directories(runa_phone_smoke PRIVATE ${RUNA_ROOT}/engine/include
                                                      ${RUNA_ROOT}/platform/android)
  target_link_libraries(runa_phone_smoke PRIVATE runa runa_dep_sdl2 runa_dep_android
                                                 Threads::Threads runa_warnings)
endfunction()
