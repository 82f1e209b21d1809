# The game for the browser, included from app/CMakeLists.txt in the web build. `deskwork` itself stays the headless
# game under node (the tests run it); `deskwork_web` is the same main with the window host, drawn with WebGL2, its
# content and fonts preloaded into the page's file system and its data directory kept in IndexedDB.
target_compile_definitions(deskwork PRIVATE DESKWORK_WINDOWED=0)
deskwork_node_program(deskwork)

add_executable(deskwork_web main.cpp demo_scene.cpp content_location.cpp windowed/host.cpp windowed/gl_renderer.cpp)
target_link_libraries(deskwork_web PRIVATE deskwork_game deskwork_autoplay deskwork_frontend CLI11::CLI11 SDL2::SDL2-static
  deskwork::gles3 deskwork::stb)
target_compile_definitions(deskwork_web PRIVATE DESKWORK_VERSION="${PROJECT_VERSION}" DESKWORK_WINDOWED=1
  DESKWORK_INSTALLED_CONTENT="" DESKWORK_CONTENT_DIR="/content" DESKWORK_BUILD_EXE_DIR="" DESKWORK_FONT_DIR="/fonts")
deskwork_warnings(deskwork_web)

set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(font_dir /usr/share/fonts/truetype/dejavu)
# The special font (about 9 MB) goes to the browser cut down to the characters of the game's texts (a few hundred
# kilobytes, tools/web_font.py), in its place in the content folder. Without the full font (./dev font) those
# texts fall back to the default font, as on the desktop.
set(special_font ${PROJECT_SOURCE_DIR}/content/Fonts/JapaneseFont.ttf)
set(web_font ${CMAKE_BINARY_DIR}/web-font/JapaneseFont.ttf)
set(web_font_option "")
if(EXISTS ${special_font})
  file(GLOB text_tables ${PROJECT_SOURCE_DIR}/content/text/*.json)
  # Debian's python has the font tools (python3-fonttools); a python earlier on PATH may not.
  find_program(font_python python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT font_python)
    set(font_python python3)
  endif()
  add_custom_command(OUTPUT ${web_font}
    COMMAND ${font_python} ${PROJECT_SOURCE_DIR}/tools/web_font.py ${special_font} ${web_font}
      --content ${PROJECT_SOURCE_DIR}/content
    DEPENDS ${special_font} ${text_tables} ${PROJECT_SOURCE_DIR}/content/ui/language_window.json
      ${PROJECT_SOURCE_DIR}/tools/web_font.py ${PROJECT_SOURCE_DIR}/tools/install_font.py
    COMMENT "Cutting the special font down to the game's characters")
  add_custom_target(deskwork_web_font DEPENDS ${web_font})
  add_dependencies(deskwork_web deskwork_web_font)
  set_property(TARGET deskwork_web APPEND PROPERTY LINK_DEPENDS ${web_font})
  set(web_font_option "SHELL:--preload-file ${web_font}@/content/Fonts/JapaneseFont.ttf")
endif()
target_link_options(deskwork_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file ${special_font}"
  ${web_font_option}
  "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
  "SHELL:--pre-js ${web_dir}/pre.js"
  "-sEXPORTED_FUNCTIONS=_main,_deskwork_dump,_deskwork_screen_rect,_deskwork_set_hidden,_free"
  "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,allocateUTF8"
  # SDL2's sound calls these from its own JavaScript, which the linker cannot see.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/sdl_library_functions.json")
set_property(TARGET deskwork_web APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)
set_target_properties(deskwork_web PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)

# The page around it: the HTML, the web app's manifest and icons, the service worker, the third-party notices.
set(site_files index.html manifest.webmanifest service-worker.js)
foreach(f ${site_files})
  configure_file(${web_dir}/${f} ${CMAKE_BINARY_DIR}/site/${f} COPYONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/THIRD_PARTY.md ${CMAKE_BINARY_DIR}/site/THIRD_PARTY.md COPYONLY)
# Navigation's library as the npm package ships it (web/package.json; ./dev web installs it), in recast/ beside the
# game's script, where the game's navigation loads it from.
set(recast_package ${web_dir}/node_modules/@recast-navigation)
foreach(pair core/dist/index.mjs=core.mjs wasm/dist/recast-navigation.wasm.js=recast-navigation.wasm.js
        wasm/dist/recast-navigation.wasm.wasm=recast-navigation.wasm.wasm)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(EXISTS ${recast_package}/${from})
    configure_file(${recast_package}/${from} ${CMAKE_BINARY_DIR}/site/recast/${to} COPYONLY)
  else()
    message(WARNING "${recast_package}/${from} is missing (npm ci in web/): the browser's game has no navigation")
  endif()
endforeach()
# The home-screen icons, from the desktop icon's SVG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
foreach(size 192 512)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/icon-${size}.png
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${CMAKE_CURRENT_SOURCE_DIR}/desktop/deskwork.svg
      -o ${CMAKE_BINARY_DIR}/site/icon-${size}.png
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/deskwork.svg VERBATIM)
  list(APPEND web_icons ${CMAKE_BINARY_DIR}/site/icon-${size}.png)
endforeach()
add_custom_target(deskwork_web_icons ALL DEPENDS ${web_icons})
