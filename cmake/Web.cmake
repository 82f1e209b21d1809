# The WebAssembly build, configured with emscripten's CMake toolchain file (./dev web): the same libraries and
# unit tests, the tests and tools run under node, and the game for the browser (`deskwork_web`).
# Included from Dependencies.cmake in place of the native packages.

# Libraries with sources (SDL2) are built by ./dev web from Debian's source packages into this folder.
set(DESKWORK_WEB_DEPS ${CMAKE_BINARY_DIR}/deps/sysroot CACHE PATH "libraries built from source for the web build")
list(APPEND CMAKE_FIND_ROOT_PATH ${DESKWORK_WEB_DEPS})

# emscripten's compiler hides /usr/include, so the header-only libraries come in through a folder that links to
# them alone.
set(web_include ${CMAKE_BINARY_DIR}/system-include)
file(MAKE_DIRECTORY ${web_include})
foreach(entry nlohmann fmt CLI stb tiny_gltf.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: install the header packages (./dev web does)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${web_include}/${entry} SYMBOLIC)
endforeach()
foreach(lib nlohmann_json::nlohmann_json fmt::fmt CLI11::CLI11)
  add_library(${lib} INTERFACE IMPORTED)
  set_target_properties(${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include})
endforeach()
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)

# Exceptions are off by default in emscripten; the flag goes on compile and link lines alike.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# libc++ 13 only has <experimental/coroutine>, which clang 14 warns about in every file that includes it.
add_compile_options(-Wno-deprecated-experimental-coroutine)

if(DESKWORK_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

if(DESKWORK_WINDOWED)
  # Ours, not the sysroot's stand-in that asks for emscripten's download of SDL.
  set(SDL2_DIR ${DESKWORK_WEB_DEPS}/lib/cmake/SDL2 CACHE PATH "" FORCE)
  find_package(SDL2 2.0.20 CONFIG REQUIRED)
  add_library(deskwork::gles3 INTERFACE IMPORTED)  # emscripten's own headers; WebGL2 is chosen at link time
  add_library(deskwork::stb INTERFACE IMPORTED)
  set_target_properties(deskwork::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include}/stb)
endif()

# A program that runs under node (the headless game, cfgtool, the tests): the real file system, synchronous start,
# an exit code, and a #! line with the run bit so that ctest and the tests' own runs start it like a native one.
function(deskwork_node_program target)
  target_link_options(${target} PRIVATE -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -P ${PROJECT_SOURCE_DIR}/cmake/node_program.cmake
    VERBATIM)
endfunction()
