# Checks the include rules between the layers; run as `cmake -DROOT=<repo> -P check-layers.cmake`.
#  - platform/ includes no game or services header;
#  - services/ includes no game header;
#  - third-party headers appear only inside platform/ and app/.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<repository root>")
endif()

set(game_dirs stage balls course presentation ui)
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

if(failures)
  message(FATAL_ERROR "layer rules broken:${failures}")
endif()
message(STATUS "layer rules hold")
