# The browser build's tests run as WebAssembly under node, one executable a test (no discovery:
# every start loads the whole module). GoogleTest is built from the sources Debian's
# libgtest-dev ships.
if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "/usr/src/googletest is missing: run scripts/install-deps")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "No threads in the browser build" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

# The node that runs them: this machine's, with the browser-like fetch it carries turned off
# (the module would take it for a browser's).
find_program(CUPFALL_NODE node REQUIRED)

# Pipes and symbolic-link loops are the desktop's: the file system the browser build sees under
# node reports them otherwise (no pipe kind, other error texts), and a browser has neither.
set(CUPFALL_WASM_SKIP_core_tests "CheckedFileTest.ReadRefusesAnythingButARegularFileAtOnce:CheckedFileTest.WriteRefusesAnythingButARegularOrNewFileAtOnce:CheckedFileTest.WritingAPipeWithAReaderIsRefusedToo")
set(CUPFALL_WASM_SKIP_game_tests "CourseData.APatternEntryThatIsNoFileFailsTheLoadNamingIt")

function(cupfall_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  cupfall_target_options(${name})
  cupfall_node_executable(${name})
  set(filter)
  if(CUPFALL_WASM_SKIP_${name})
    set(filter "--gtest_filter=-${CUPFALL_WASM_SKIP_${name}}")
  endif()
  add_test(NAME wasm.${name}
    COMMAND ${CUPFALL_NODE} --no-experimental-fetch $<TARGET_FILE:${name}> ${filter})
  set_tests_properties(wasm.${name} PROPERTIES LABELS wasm ENVIRONMENT "CUPFALL_DEVELOPMENT_REPORT_URL=")
endfunction()
