# Runs the layer check on a scratch copy of the source tree with one include added to one real
# file, and passes when the check refuses it with the expected message and nothing else:
#   cmake -DSOURCE=<repo> -DSCRATCH=<dir> -DFILE=<repo path> -DLINE=<text> -DEXPECT=<regex>
#         [-DNEW_DIR=<repo path>] -P add_wrong_include.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${SCRATCH})
foreach(dir platform services model balls course stage presentation ui registry)
  file(COPY ${SOURCE}/${dir} DESTINATION ${SCRATCH} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
endforeach()
if(NEW_DIR)
  file(MAKE_DIRECTORY ${SCRATCH}/${NEW_DIR})
endif()
if(NOT EXISTS ${SCRATCH}/${FILE})
  file(WRITE ${SCRATCH}/${FILE} "#pragma once\n")
endif()
file(APPEND ${SCRATCH}/${FILE} "${LINE}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SCRATCH} -P ${SOURCE}/tools/check-layers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "the check let ${FILE} with `${LINE}` through:\n${out}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the check refused, but not with `${EXPECT}`:\n${out}")
endif()
# One line added, one failure: the rest of the copy stays clean.
string(REGEX MATCHALL "(may not include|a third-party header outside|is on no floor)" failures "${out}")
list(LENGTH failures count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one refusal, got ${count}:\n${out}")
endif()
message(STATUS "refused as expected: ${FILE}")
