# Run by ctest (see TestSuites.cmake): lists the suites of a GoogleTest executable and writes the
# ctest file that registers one test per suite.
function(prismora_list_test_suites exe target tests_file timeout labels)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    # A listing that fails becomes a test that fails, naming why, instead of no tests at all.
    string(REPLACE "]==]" "] ==]" errors "${errors}")
    file(WRITE "${tests_file}"
      "add_test([==[${target}:listing]==] \"${CMAKE_COMMAND}\" -E echo [==[${exe} --gtest_list_tests failed (${status}): ${errors}]==])\n"
      "set_tests_properties([==[${target}:listing]==] PROPERTIES WILL_FAIL TRUE LABELS [==[${labels}]==])\n")
    return()
  endif()
  # Parameter values printed after '#' may hold characters that are special in CMake lists.
  string(REGEX REPLACE "[;\\[\\]\\\\]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(enabled_${suite} 0)
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      # GoogleTest skips a test whose full name starts with DISABLED_ or has /DISABLED_ in it.
      set(full "${suite}.${CMAKE_MATCH_1}")
      if(NOT full MATCHES "^DISABLED_" AND NOT full MATCHES "[/.]DISABLED_")
        math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
      endif()
    endif()
  endforeach()
  set(out "")
  foreach(suite IN LISTS suites)
    set(name "${target}:${suite}")
    string(APPEND out "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n")
    if(enabled_${suite} EQUAL 0)
      string(APPEND out "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE LABELS [==[${labels}]==])\n")
    else()
      # A larger suite costs more: ctest starts it earlier in a parallel run.
      string(APPEND out "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout} "
                        "COST ${enabled_${suite}} LABELS [==[${labels}]==])\n")
    endif()
  endforeach()
  file(WRITE "${tests_file}" "${out}")
endfunction()
