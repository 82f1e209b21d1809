# A Debian package of the installed game: cpack -G DEB in the build directory.
set(CPACK_PACKAGE_NAME deskwork)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "idle office game: carry documents to desks, earn coins, open up the office")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A casual single-player idle management game. A character, steered by an on-screen joystick, carries documents "
  "from producers' piles to desks, which turn them into coins and folders; coins pay off locked rooms, machines and "
  "tables, which open the office up object by object.")
set(CPACK_PACKAGE_CONTACT "Deskwork developers <developers@deskwork.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The libraries the executables link come from dpkg-shlibdeps where it exists; what the game opens by name at run
# time (the fonts, SDL's GL driver) no tool can see.
set(runtime_depends "")
if(DESKWORK_WINDOWED)
  set(runtime_depends "fonts-dejavu-core, libegl1, libegl-mesa0, libgl1-mesa-dri")
endif()
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_depends}")
else()
  set(linked_depends "libc6, libstdc++6, libgcc-s1, libfmt9, librecast1")
  if(DESKWORK_WINDOWED)
    string(APPEND linked_depends ", libsdl2-2.0-0, libgles2")
  endif()
  if(runtime_depends)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${linked_depends}, ${runtime_depends}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${linked_depends}")
  endif()
endif()

include(CPack)
