# The allocation counter (allocation_counter.h) replaces the C library's allocator in the program
# that links it, so only the benchmarks and tests that report allocations link it. Included by
# bench/ and tests/, whichever comes first defines it.
if(NOT TARGET bench_allocation_counter)
  add_library(bench_allocation_counter STATIC ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp)
  target_include_directories(bench_allocation_counter PUBLIC ${PROJECT_SOURCE_DIR})
endif()
