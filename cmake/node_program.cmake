# Post-link step of a node program: a #! line and the run bit (cmake -DFILE=program.js -P node_program.cmake).
file(READ ${FILE} text)
string(FIND "${text}" "#!" at)
if(NOT at EQUAL 0)
  file(WRITE ${FILE} "#!/usr/bin/env node\n${text}")
endif()
file(CHMOD ${FILE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)
