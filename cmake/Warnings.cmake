# Our own targets build warning-clean; third-party headers come in as SYSTEM through imported targets.
# GCC 12's -Wrestrict misfires on std::string inside the standard headers at -O3 (a known compiler fault), so it
# is not made an error there.
function(deskwork_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()
