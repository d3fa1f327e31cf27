# Runs tools/make-game-scene.py into OUT and compares it with assets/scenes/game.json.
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${OUT})
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/make-game-scene.py --out ${OUT}
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tools/make-game-scene.py failed (${result}):\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SOURCE}/assets/scenes/game.json
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "assets/scenes/game.json is not what tools/make-game-scene.py writes "
                      "(written to ${OUT}): run the generator and commit the scene")
endif()
message(STATUS "assets/scenes/game.json matches its generator")
