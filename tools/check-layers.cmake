# Checks the include rules between the floors; run as `cmake -DROOT=<repo> -P check-layers.cmake`.
#  - a floor includes only its own headers and those of the floors below it that it uses
#    (the table in tools/floors.cmake), platform's parts among them;
#  - every folder of platform/ is on a floor, so a new one is placed before it is used;
#  - third-party headers appear only inside platform/ and app/.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<repository root>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/floors.cmake)

set(third_party_pattern "#include[ \t]*[<\"](SDL|ode/|nlohmann/|GLES|GL/|EGL|epoxy/|glm/|stb_|imgui|curl/|openssl/|benchmark/|cairo|librsvg/)")
# The folders an include names a floor by: "platform/<part>/..." or "<folder>/...".
set(top_folders platform services model balls course stage presentation ui registry app)
set(failures "")

# The floor an include line names, or "" for a header of no floor of ours.
function(included_floor line out)
  set(${out} "" PARENT_SCOPE)
  if(line MATCHES "#include[ \t]*\"platform/([A-Za-z0-9_]+)/")
    set(${out} platform/${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(line MATCHES "#include[ \t]*\"([A-Za-z0-9_]+)/")
    if(CMAKE_MATCH_1 IN_LIST top_folders AND NOT CMAKE_MATCH_1 STREQUAL "platform")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(check_floor floor)
  cupfall_floor_closure(${floor} allowed)
  file(GLOB_RECURSE files ${ROOT}/${floor}/*.h ${ROOT}/${floor}/*.cpp)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    file(STRINGS ${f} lines REGEX "#include")
    foreach(line ${lines})
      included_floor("${line}" other)
      if(other AND NOT other IN_LIST allowed)
        set(failures "${failures}\n  ${rel}: ${floor}/ may not include ${other}/, which is not below it: ${line}")
      endif()
      if(NOT floor MATCHES "^platform/" AND line MATCHES "${third_party_pattern}")
        set(failures "${failures}\n  ${rel}: a third-party header outside platform/ and app/: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(floor ${cupfall_floors})
  check_floor(${floor})
endforeach()

file(GLOB platform_parts LIST_DIRECTORIES true ${ROOT}/platform/*)
foreach(part ${platform_parts})
  get_filename_component(name ${part} NAME)
  if(IS_DIRECTORY ${part} AND NOT platform/${name} IN_LIST cupfall_floors)
    set(failures "${failures}\n  platform/${name}/ is on no floor: give it a line in tools/floors.cmake")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "layer rules broken:${failures}")
endif()
message(STATUS "layer rules hold")
