# The test-only op classes (test_tone, test_mix) the audio tests and the graph benchmarks play:
# they live with the tests and are never linked into the title or the tools.
if(NOT TARGET audio_test_ops)
  add_library(audio_test_ops STATIC ${CMAKE_CURRENT_LIST_DIR}/test_ops.cpp)
  target_include_directories(audio_test_ops PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(audio_test_ops PUBLIC title_audio_graph title_audio_engine)
  prismora_warnings(audio_test_ops)
endif()
