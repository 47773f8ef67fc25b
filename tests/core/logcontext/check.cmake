# Configures and builds the log-output project as ./run.sh builds the
# program (RelWithDebInfo), runs it and checks its two lines:
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCXX_COMPILER=...
#     [-DGENERATOR=...] [-DCXX_LAUNCHER=...] -P check.cmake
# The generator and the compiler launcher are the calling tree's: Ninja
# compiles the two sources side by side, and a compiler cache makes a run
# after the first one cheap.
file(REMOVE_RECURSE "${BINARY_DIR}")
set(options "")
if(GENERATOR)
  list(APPEND options -G "${GENERATOR}")
endif()
# The launcher's words come separated by "|" (none: no launcher).
string(REPLACE "|" ";" launcher "${CXX_LAUNCHER}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}" -B "${BINARY_DIR}" ${options}
    "-DCMAKE_CXX_COMPILER_LAUNCHER=${launcher}"
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DBRIMLET_SOURCE_DIR=${SOURCE_DIR}
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "configure failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "build failed:\n${log}")
endif()
execute_process(COMMAND "${BINARY_DIR}/logcontext"
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "the program failed:\n${out}")
endif()
message(STATUS "logged:\n${out}")
if(NOT out MATCHES "\\[logcontext\\.cpp:9\\] W/main: from a release build\n")
  message(FATAL_ERROR "Qt's message names no source")
endif()
if(NOT out MATCHES " \\[N/A\\] D/: short form\n")
  message(FATAL_ERROR "logDebug's line lost its short form")
endif()
