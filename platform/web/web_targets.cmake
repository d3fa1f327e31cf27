# The browser build's own targets, after the shared ones: the desktop's content tools are not
# built for the browser, and the game's page is.
foreach(tool validate-course cupfall_make_sounds)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endforeach()
