# Installs the interface's pinned packages when they are missing or older than the lock file.
# A clean clone gets `npm ci`; an existing tree is updated in place, since other builds and test
# runs may be using it at the same time.
set(stamp ${UI_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${stamp})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${UI_DIR} RESULT_VARIABLE rc)
elseif(${UI_DIR}/package-lock.json IS_NEWER_THAN ${stamp})
  execute_process(COMMAND ${NPM} install --no-audit --no-fund WORKING_DIRECTORY ${UI_DIR} RESULT_VARIABLE rc)
else()
  set(rc 0)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm failed (${rc})")
endif()
