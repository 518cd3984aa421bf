# The links every title and runtime library declares, beside its archive, for the check that
# each links exactly what it uses (scripts/library_links.sh reads the archives' symbols).
get_property(layered GLOBAL PROPERTY PRISMORA_LAYERED_LIBRARIES)
set(lines "")
foreach(library IN LISTS layered)
  get_target_property(linked ${library} LINK_LIBRARIES)
  if(NOT linked)
    set(linked "")
  endif()
  list(JOIN linked " " linked)
  string(APPEND lines "${library} $<TARGET_FILE:${library}> ${linked}\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/library_links.txt CONTENT "${lines}")
add_test(NAME library_links
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/library_links.sh ${CMAKE_BINARY_DIR}/library_links.txt)
