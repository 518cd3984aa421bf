# Project-wide compile options. Contraction is off so float results match on every compiler;
# code that wants a fused multiply-add says so with std::fma.
add_compile_options(-ffp-contract=off)

# Linker and archive choices that keep builds and one-file rebuilds fast.
include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)

function(prismora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(PRISMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the sources of one folder tree; new files are picked up at the next build.
function(prismora_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.cc ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every subfolder of dir that has its own CMakeLists.txt.
function(prismora_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
