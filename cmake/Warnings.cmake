# Our own targets build warning-clean; third-party headers come in as SYSTEM through imported targets.
function(deskwork_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
