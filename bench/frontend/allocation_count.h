// Every allocation of the front-end benchmarks' process is counted, so a frame's allocations can
// be read off.
#pragma once

#include <atomic>
#include <cstdint>

namespace bench_frontend {

extern std::atomic<int64_t> allocations;

}  // namespace bench_frontend
