# Configures the play build's options (as scripts/play.sh) in a scratch
# folder; included by the scripts that check that build.
function(configure_play_build source work what)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${work} -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DQOVA_TESTS=OFF -DQOVA_BENCH=OFF
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure ${what} failed: ${errors}")
  endif()
endfunction()
