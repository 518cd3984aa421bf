# prismora_discover_test_suites(<target> TIMEOUT <seconds> LABELS <label>...)
# Registers one ctest test per GoogleTest suite of <target>, named "<target>:<suite>", which runs
# the suite's tests in one process (--gtest_filter=<suite>.*). A unit test is over in
# milliseconds, while starting a test process (loading the graphics, sound and window libraries)
# costs about a tenth of a second of CPU: one process per suite instead of one per test takes most
# of that off the suite's run. As with the per-test discovery, the suites are listed when ctest
# starts, from the built executable, and listed again only when the executable changes.
# A suite whose tests are all disabled is registered disabled, so ctest still reports it.
set(PRISMORA_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(prismora_discover_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS")
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(tests_file "${base}_tests.cmake")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${PRISMORA_TEST_SUITES_SCRIPT}\")\n"
    "    prismora_list_test_suites([==[$<TARGET_FILE:${target}>]==] [==[${target}]==]\n"
    "      [==[${tests_file}]==] [==[${arg_TIMEOUT}]==] [==[${arg_LABELS}]==])\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
