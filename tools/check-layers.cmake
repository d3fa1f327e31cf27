# Checks the include rules between the layers; run as `cmake -DROOT=<repo> -P check-layers.cmake`.
#  - platform/ includes no game or services header;
#  - services/ includes no game header;
#  - third-party headers appear only inside platform/ and app/;
#  - the game's folders include down only: registry/ on top, then presentation/ and ui/, the
#    stage flow in stage/, the course elements in course/ and balls/, the stage model in
#    model/ at the bottom. A folder includes its own layer and the layers below it.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<repository root>")
endif()

set(game_dirs model balls course stage presentation ui registry)
# The game's layers, bottom up: the rank of each folder.
set(rank_model 1)
set(rank_balls 2)
set(rank_course 2)
set(rank_stage 3)
set(rank_presentation 4)
set(rank_ui 4)
set(rank_registry 5)
set(third_party_pattern "#include[ \t]*[<\"](SDL|ode/|nlohmann/|GLES|GL/|EGL|epoxy/|glm/|stb_|imgui|curl/|openssl/|benchmark/|cairo|librsvg/)")
set(failures "")

function(scan dir forbidden_regex what)
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "#include")
    foreach(line ${lines})
      if(line MATCHES "${forbidden_regex}")
        file(RELATIVE_PATH rel ${ROOT} ${f})
        set(failures "${failures}\n  ${rel}: ${what}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

string(JOIN "|" game_alt ${game_dirs})
scan(platform "#include[ \t]*\"(${game_alt}|services)/" "the platform includes game or services code")
scan(services "#include[ \t]*\"(${game_alt})/" "services include game code")
foreach(dir ${game_dirs} services)
  scan(${dir} "${third_party_pattern}" "a third-party header outside platform/ and app/")
endforeach()

# A game folder includes no folder of a layer above its own.
foreach(dir ${game_dirs})
  set(above "")
  foreach(other ${game_dirs})
    if(rank_${other} GREATER rank_${dir})
      list(APPEND above ${other})
    endif()
  endforeach()
  if(above)
    string(JOIN "|" above_alt ${above})
    scan(${dir} "#include[ \t]*\"(${above_alt})/" "${dir}/ includes a layer above it")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "layer rules broken:${failures}")
endif()
message(STATUS "layer rules hold")
