cmake_minimum_required(VERSION 3.25)
# A fresh build tree configured twice gives the same build commands, so the
# second configure recompiles nothing: the play build's options, in a
# scratch folder.
# Run as: cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> -P configure_is_stable.cmake
include(${CMAKE_CURRENT_LIST_DIR}/play_build.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(_commands)
foreach(pass 1 2)
  configure_play_build(${SOURCE_DIR} ${WORK_DIR} ${pass})
  execute_process(COMMAND ninja -C ${WORK_DIR} -t commands
    RESULT_VARIABLE result OUTPUT_VARIABLE commands_${pass} ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ninja -t commands failed after configure ${pass}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT commands_1 STREQUAL commands_2)
  string(REPLACE "\n" ";" first "${commands_1}")
  string(REPLACE "\n" ";" second "${commands_2}")
  foreach(line ${first})
    list(FIND second "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the second configure changed a command; the first was:\n${line}")
    endif()
  endforeach()
  message(FATAL_ERROR "the second configure changed the build commands")
endif()
message(STATUS "two configures, the same commands")
