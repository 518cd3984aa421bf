# Build-speed settings for every preset: the compile cache, the linker, thin archives, and the
# batch-compile helper for test executables. Included from Warnings.cmake, before any target is
# made.
include(CheckLinkerFlag)

# Objects name the tree's files relative to its top (debug info and __FILE__), and the compile
# cache hashes paths under the top as relative ones, so a clone in another folder reuses what any
# clone compiled: a fresh clone's test command otherwise compiled everything afresh. Paths the
# code is given as values (the tests' data folders) still differ, so what holds them compiles
# again.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${CCACHE_PROGRAM})
endif()

# The linker. One title-file change relinks every test executable, the program, the tools and the
# benchmarks, so a fast linker is most of a rebuild. auto takes mold, else lld, else the default
# (lld alone when sanitizing).
set(PRISMORA_LINKER auto CACHE STRING "Linker: auto, mold, lld, gold, bfd or default")
set_property(CACHE PRISMORA_LINKER PROPERTY STRINGS auto mold lld gold bfd default)

function(prismora_pick_linker out)
  if(PRISMORA_LINKER STREQUAL "auto" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    # mold 1.10 wrote sanitizer executables with a malformed read-only segment that would not load.
    set(candidates lld)
  elseif(PRISMORA_LINKER STREQUAL "auto")
    set(candidates mold lld)
  elseif(PRISMORA_LINKER STREQUAL "default")
    set(candidates)
  else()
    set(candidates ${PRISMORA_LINKER})
  endif()
  foreach(linker IN LISTS candidates)
    # check_linker_flag caches its answer per variable name, so each linker is tried once.
    check_linker_flag(CXX -fuse-ld=${linker} PRISMORA_HAVE_LD_${linker})
    if(PRISMORA_HAVE_LD_${linker})
      set(${out} ${linker} PARENT_SCOPE)
      return()
    endif()
    if(NOT PRISMORA_LINKER STREQUAL "auto")
      message(FATAL_ERROR "PRISMORA_LINKER=${linker}, but ${CMAKE_CXX_COMPILER} cannot link with it "
        "(scripts/setup.sh installs mold and lld)")
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

prismora_pick_linker(prismora_linker)
if(prismora_linker)
  add_link_options(-fuse-ld=${prismora_linker})
  message(STATUS "Linker: ${prismora_linker}")
else()
  message(STATUS "Linker: the compiler's default")
endif()

# Thin static libraries: the archive lists the object files instead of copying them, so archiving
# the large runtime and title libraries after a one-file change is instant. Every linker above
# reads them; nothing installs these archives, so they never leave the build folder.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()


# A test executable compiled as few translation units (batches of its sources): GoogleTest and
# the standard headers are then parsed once per batch instead of once per file, which is most of
# a test source's compile time. Sources of one test folder must therefore not define the same
# name in their anonymous namespaces. Sources named after SEPARATE stay translation units of
# their own.
#   prismora_test_compile(test_render [SEPARATE file.cpp ...])
option(PRISMORA_UNITY_TESTS "Compile each test executable in batches of its sources" OFF)
#
# Test sources hold checks and fixtures, not the code under test (that is in the libraries,
# optimised as the preset says), and optimising them was half of their compile time; with
# PRISMORA_UNOPTIMISED_TESTS they compile at -O0.
option(PRISMORA_UNOPTIMISED_TESTS "Compile the test sources at -O0" OFF)
function(prismora_test_compile target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEPARATE")
  if(PRISMORA_UNOPTIMISED_TESTS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(NOT PRISMORA_UNITY_TESTS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 16)
  if(arg_SEPARATE)
    set_source_files_properties(${arg_SEPARATE} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# A library compiled as few translation units, like the test executables above: parsing the
# standard headers once per source was most of a library source's compile time, at -O2 as at -O0.
# The ci, ci-debug and release presets turn it on, so what CI tests is cut into the same units as
# what a player builds. A source whose file-local names clash with another source of its library
# (two files each with their own `kLeft`, say) compiles alone: PRISMORA_UNITY_ALONE lists them,
# relative to the source root. A new clash shows as a redefinition error; add the later file here.
# Tests must not replace a library routine with a fake of their own at link time: a batch pulled
# in for any routine brings every routine its sources define, the faked one's file too.
option(PRISMORA_UNITY_LIBRARIES "Compile each library in batches of its sources" OFF)
set(PRISMORA_UNITY_ALONE
  app/runtime_launch.cpp
  runtime/base/write_target.cpp
  runtime/cvar/toml_syntax.cpp
  runtime/online/online_service_scores.cpp
  runtime/ui/gamer_card_dialog.cpp
  runtime/ui/imgui_drawer.cpp
  runtime/ui/signin_dialog.cpp
  title/audio/cues/cue_engine.cpp
  title/audio/engine/audio_globals.cpp
  title/audio/kernel_ops/onepole_filter_ops.cpp
  title/audio/nodes/weighted_choice.cpp
  title/audio/sources/poly_source_ops.cpp
  title/audio/sources/sample_set_source_op.cpp
  title/audio/sources/xma_voice.cpp
  title/audio/sources/xma_voice_playback.cpp
  title/flow/wave_picker.cpp
  title/frontend/menu/frontend_colours.cpp
  title/frontend/menu/menu_state.cpp
  title/frontend/pages/join_page_draw.cpp
  title/frontend/pages/mode_page.cpp
  title/frontend/pages/mode_tile.cpp
  title/frontend/pages/online_board_page.cpp
  title/objects/enemies/chain_globals.cpp
  title/objects/enemies/child_spawner.cpp
  title/objects/enemies/child_spawner_globals.cpp
  title/objects/enemies/dividing_pair.cpp
  title/objects/enemies/dividing_pair_globals.cpp
  title/objects/enemies/fuse_target_globals.cpp
  title/objects/enemies/gate_post_globals.cpp
  title/objects/enemies/knockback_blob.cpp
  title/objects/enemies/proximity_shell.cpp
  title/objects/enemies/proximity_shell_globals.cpp
  title/objects/enemies/spinner_globals.cpp
  title/objects/enemies/wall_bouncer.cpp
  title/objects/enemies/wall_bouncer_globals.cpp
  title/objects/enemies/wobble_chaser.cpp
  title/objects/entity_switches.cpp
  title/objects/flow_calls.cpp
  title/objects/pickup_globals.cpp
  title/objects/roster/actor_globals.cpp
  title/online/profile_tasks.cpp
  title/render/batch/wide_lines.cpp
  title/render/device/renderer_support_globals.cpp
  title/strings/strings_file.cpp
)
function(prismora_library_compile target)
  if(NOT PRISMORA_UNITY_LIBRARIES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 16)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST PRISMORA_UNITY_ALONE)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# prismora_tool_bytes(<tool> <out-var>)
# A copy of a content tool's executable that is rewritten only when the tool's bytes change; game
# data rules depend on it instead of on the tool. A one-line title change relinks every tool that
# links the title, almost always to the same bytes (the links are deterministic), and the sound
# banks, sample sets, pictures and data module they make need not be made again.
function(prismora_tool_bytes tool out)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${tool}.bytes)
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${tool}> ${copy}
    DEPENDS ${tool}
    COMMENT "Checking whether ${tool} changed"
    VERBATIM)
  set(${out} ${copy} PARENT_SCOPE)
endfunction()
