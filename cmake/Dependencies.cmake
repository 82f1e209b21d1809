find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(fmt 9 CONFIG REQUIRED)
find_package(CLI11 2.1 CONFIG REQUIRED)

# Recast/Detour ship no CMake config: wrap the Debian libraries as imported targets.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  if(NOT TARGET recast::${lib})
    add_library(recast::${lib} UNKNOWN IMPORTED)
    set_target_properties(recast::${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}")
  endif()
endforeach()
set_target_properties(recast::Recast PROPERTIES IMPORTED_LOCATION "${RECAST_LIBRARY}")
set_target_properties(recast::Detour PROPERTIES IMPORTED_LOCATION "${DETOUR_LIBRARY}")
set_target_properties(recast::DetourCrowd PROPERTIES IMPORTED_LOCATION "${DETOUR_CROWD_LIBRARY}"
  INTERFACE_LINK_LIBRARIES recast::Detour)

if(DESKWORK_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(DESKWORK_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()

# The windowed front end only: SDL2 for the window, input and sound, OpenGL ES 3.0 for drawing, stb for text and
# screenshots (header-only: our own translation unit compiles the implementations, as the web build will).
if(DESKWORK_WINDOWED)
  find_package(SDL2 2.0.20 CONFIG REQUIRED)
  find_path(GLES3_INCLUDE_DIR GLES3/gl3.h REQUIRED)
  find_library(GLES3_LIBRARY GLESv2 REQUIRED)
  find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
  if(NOT TARGET deskwork::gles3)
    add_library(deskwork::gles3 UNKNOWN IMPORTED)
    set_target_properties(deskwork::gles3 PROPERTIES IMPORTED_LOCATION "${GLES3_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${GLES3_INCLUDE_DIR}")
  endif()
  if(NOT TARGET deskwork::stb)
    add_library(deskwork::stb INTERFACE IMPORTED)
    set_target_properties(deskwork::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${STB_INCLUDE_DIR}")
  endif()
endif()
