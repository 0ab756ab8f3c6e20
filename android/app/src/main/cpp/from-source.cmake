# The phone's libraries built from their source trees and release archives, as the Gradle build
# passes them (android/app/build.gradle). Included by CMakeLists.txt.

foreach(tree RUNA_SDL2_DIR RUNA_SDL2_MIXER_DIR RUNA_SDL2_TTF_DIR RUNA_LIBPNG_DIR)
  if(NOT ${tree} OR NOT EXISTS ${${tree}}/CMakeLists.txt)
    message(FATAL_ERROR "runa: ${tree} must name a source tree with a CMakeLists.txt (the Gradle "
                        "build passes it; see docs/android.md)")
  endif()
endforeach()

# A source tree of another version than the one named in CMakeLists.txt is said once.
function(runa_expect_version name header major minor patch)
  if(NOT EXISTS ${header})
    message(WARNING "runa: ${name}: no ${header} to read its version from")
    return()
  endif()
  file(STRINGS ${header} lines REGEX "#define [A-Z0-9_]*(MAJOR|MINOR|PATCH)[A-Z_]* +[0-9]+")
  set(found "")
  foreach(part MAJOR MINOR PATCH)
    foreach(line IN LISTS lines)
      if(line MATCHES "${part}[A-Z_]* +([0-9]+)")
        list(APPEND found ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endforeach()
  list(JOIN found "." found)
  if(NOT found STREQUAL "${major}.${minor}.${patch}")
    message(WARNING "runa: ${name} is ${found} here; this build names ${major}.${minor}.${patch}")
  else()
    message(STATUS "runa: ${name} ${found}")
  endif()
endfunction()
runa_expect_version(SDL2 ${RUNA_SDL2_DIR}/include/SDL_version.h 2 30 9)
runa_expect_version(SDL2_mixer ${RUNA_SDL2_MIXER_DIR}/include/SDL_mixer.h 2 8 0)
runa_expect_version(SDL2_ttf ${RUNA_SDL2_TTF_DIR}/SDL_ttf.h 2 22 0)
runa_expect_version(libpng ${RUNA_LIBPNG_DIR}/png.h 1 6 43)

# nlohmann_json and tinyxml2 from their release archives (or local trees given as
# FETCHCONTENT_SOURCE_DIR_NLOHMANN_JSON and FETCHCONTENT_SOURCE_DIR_TINYXML2).
include(FetchContent)
set(BUILD_SHARED_LIBS OFF)
set(JSON_BuildTests OFF CACHE INTERNAL "")
set(tinyxml2_BUILD_TESTING OFF CACHE INTERNAL "")
FetchContent_Declare(nlohmann_json
  URL https://github.com/nlohmann/json/releases/download/v3.11.3/json.tar.xz)
FetchContent_Declare(tinyxml2
  URL https://github.com/leethomason/tinyxml2/archive/refs/tags/10.0.0.tar.gz)
FetchContent_MakeAvailable(nlohmann_json tinyxml2)
# The engine links tinyxml2 under the name the desktop build's pkg-config gives it.
add_library(PkgConfig::TINYXML2 ALIAS tinyxml2)

# SDL2 and SDL2_mixer as shared libraries (libSDL2.so, libSDL2_mixer.so), which the activity
# loads before libruna.so. SDL2_mixer plays mp3 with its built-in decoder.
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
add_subdirectory(${RUNA_SDL2_DIR} SDL2)
set(SDL2MIXER_VENDORED OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3 ON CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3_MINIMP3 ON CACHE BOOL "" FORCE)
foreach(off FLAC MOD MIDI OPUS VORBIS WAVPACK SAMPLES)
  set(SDL2MIXER_${off} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${RUNA_SDL2_MIXER_DIR} SDL2_mixer)

# SDL2_ttf and libpng go into libruna.so: nothing else on the phone uses them.
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_HARFBUZZ OFF CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2TTF_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${RUNA_SDL2_TTF_DIR} SDL2_ttf)
find_package(ZLIB REQUIRED)
set(PNG_SHARED OFF CACHE BOOL "" FORCE)
set(PNG_STATIC ON CACHE BOOL "" FORCE)
set(PNG_TESTS OFF CACHE BOOL "" FORCE)
set(PNG_TOOLS OFF CACHE BOOL "" FORCE)
set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
add_subdirectory(${RUNA_LIBPNG_DIR} libpng)

target_link_libraries(runa_dep_sdl2 INTERFACE SDL2::SDL2)
target_link_libraries(runa_dep_sdl2_mixer INTERFACE SDL2_mixer::SDL2_mixer)
if(TARGET SDL2_ttf::SDL2_ttf-static)
  target_link_libraries(runa_dep_sdl2_ttf INTERFACE SDL2_ttf::SDL2_ttf-static)
else()
  target_link_libraries(runa_dep_sdl2_ttf INTERFACE SDL2_ttf::SDL2_ttf)
endif()
# libpng's own target carries no include folder for its configured header: both trees are given.
target_link_libraries(runa_dep_png INTERFACE png_static ZLIB::ZLIB)
target_include_directories(runa_dep_png INTERFACE ${RUNA_LIBPNG_DIR}
                                                  ${CMAKE_CURRENT_BINARY_DIR}/libpng)
target_link_libraries(runa_dep_android INTERFACE log)
