# The web build's own tests beside the unit tests under node: the headless game under node against the native
# build's (DESKWORK_NATIVE_BUILD, ./dev build's by default), on the scripts in tests/data.
set(DESKWORK_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "the native build the web build is compared with")
# The interpreter by its path: ctest would run an executable target under node.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Web.HeadlessSavesMatchNative
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/same_saves.py ${DESKWORK_NATIVE_BUILD}/app/deskwork
    $<TARGET_FILE:deskwork> ${PROJECT_SOURCE_DIR})
set_tests_properties(Web.HeadlessSavesMatchNative PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
