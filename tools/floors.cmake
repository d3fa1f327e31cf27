# The floors of the code, bottom up, and what each floor uses directly. A floor may include its
# own headers and those of every floor it uses, directly or through the floors it uses; nothing
# else. tools/check-layers.cmake holds the includes to this table and game/CMakeLists.txt links
# the game's libraries from it, so the build and the check cannot disagree.
#
# platform/ is the engine: core at the bottom, then the parts that need only core, then those
# that stand on them. services/ (the publisher's package) stands on the platform and knows no
# game code. The game's folders follow: the stage model, the balls, the course elements, the
# stage flow (the first game floor that calls services/), the presentation, the UI, and the
# component registry on top. app/ (the executables) may use everything and is not checked.
set(cupfall_floors
  platform/core platform/storage platform/scene platform/physics platform/render
  platform/input platform/camera platform/net platform/audio platform/ui platform/sdk
  platform/window platform/web
  services model balls course stage presentation ui registry)

set(cupfall_floor_uses_platform/core "")
set(cupfall_floor_uses_platform/storage platform/core)
set(cupfall_floor_uses_platform/scene platform/core)
set(cupfall_floor_uses_platform/physics platform/core)
set(cupfall_floor_uses_platform/render platform/core)
set(cupfall_floor_uses_platform/input platform/core)
set(cupfall_floor_uses_platform/camera platform/core platform/render)
set(cupfall_floor_uses_platform/net platform/core)
set(cupfall_floor_uses_platform/audio platform/core platform/scene)
set(cupfall_floor_uses_platform/ui platform/core platform/input platform/scene)
set(cupfall_floor_uses_platform/sdk platform/core platform/net platform/scene platform/ui)
set(cupfall_floor_uses_platform/window platform/core platform/input platform/render platform/ui)
# The browser's backend stands beside the desktop's window and reuses its renderer.
set(cupfall_floor_uses_platform/web platform/audio platform/core platform/input platform/render
  platform/storage platform/ui platform/window)

set(cupfall_floor_uses_services
  platform/core platform/net platform/render platform/scene platform/sdk platform/storage
  platform/ui)

set(cupfall_floor_uses_model platform/core platform/physics platform/scene)
set(cupfall_floor_uses_balls model platform/input platform/physics platform/render)
set(cupfall_floor_uses_course balls model platform/input platform/physics platform/render
  platform/scene)
set(cupfall_floor_uses_stage course services platform/sdk platform/storage)
set(cupfall_floor_uses_presentation stage platform/camera platform/input platform/render
  platform/ui)
set(cupfall_floor_uses_ui presentation platform/audio platform/sdk platform/storage platform/ui)
set(cupfall_floor_uses_registry ui)

# cupfall_floor_closure(floor out): every floor `floor` may include, itself first.
function(cupfall_floor_closure floor out)
  set(result ${floor})
  set(todo ${cupfall_floor_uses_${floor}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND todo ${cupfall_floor_uses_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# cupfall_floor_target(floor out): the library a floor builds as (platform/core -> platform_core,
# model -> game_model, services -> services).
function(cupfall_floor_target floor out)
  if(floor MATCHES "^platform/(.*)$")
    set(${out} platform_${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(floor STREQUAL "services")
    set(${out} services PARENT_SCOPE)
  else()
    set(${out} game_${floor} PARENT_SCOPE)
  endif()
endfunction()
