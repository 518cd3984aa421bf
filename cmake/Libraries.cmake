# How the program is cut into libraries. Every runtime folder and every title subsystem folder is
# one static library that names what it links, so a test links its area and nothing more and a
# change relinks only what depends on it.
#
# Include roots keep the layers apart:
# - runtime libraries see the whole source tree privately; what they export is only the console
#   include root (runtime/console/include), the headers of the services the title calls;
# - title libraries see the title root (title/, so "render/frame/...") and the console root,
#   never the source tree itself: a title file that names a runtime internal does not compile.

set(ZEV_CONSOLE_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/runtime/console/include)

# Sources of the given folders, not of their subfolders (a subfolder is usually another library).
function(prismora_folder_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.cc ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# zev_runtime_library(<name> FOLDERS <dir>... [LINKS <target>...])
# A runtime library from every source under the folders (subfolders included).
function(zev_runtime_library name)
  cmake_parse_arguments(arg "" "" "FOLDERS;LINKS" ${ARGN})
  set(all)
  foreach(dir IN LISTS arg_FOLDERS)
    prismora_sources(found ${dir})
    list(APPEND all ${found})
  endforeach()
  add_library(${name} STATIC ${all})
  set_property(GLOBAL APPEND PROPERTY PRISMORA_LAYERED_LIBRARIES ${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(${name} PUBLIC ${ZEV_CONSOLE_INCLUDE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  prismora_warnings(${name})
  prismora_library_compile(${name})
endfunction()

# title_library(<name> FOLDERS <dir>... [LINKS <target>...])
# A title library from the sources directly in the folders; an interface library while they are
# still empty, so dependants link the same way before and after the first file lands.
function(title_library name)
  cmake_parse_arguments(arg "" "" "FOLDERS;LINKS" ${ARGN})
  prismora_folder_sources(all ${arg_FOLDERS})
  if(all)
    add_library(${name} STATIC ${all})
    set_property(GLOBAL APPEND PROPERTY PRISMORA_LAYERED_LIBRARIES ${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/title)
    target_link_libraries(${name} PUBLIC zev_console ${arg_LINKS})
    prismora_warnings(${name})
    prismora_library_compile(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/title)
    target_link_libraries(${name} INTERFACE zev_console ${arg_LINKS})
  endif()
endfunction()
