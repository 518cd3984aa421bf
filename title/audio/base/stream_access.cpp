/*
 * Keeps one process-wide pointer to the stream provider, swapped and read atomically; a replaced
 * provider is not deleted here.
 */
#include "audio/base/stream_access.h"

#include <atomic>

namespace title {

namespace {

std::atomic<SampleStreamAccess*> g_stream_access{nullptr};

}  // namespace

void sample_stream_access_set(SampleStreamAccess* access) { g_stream_access = access; }
SampleStreamAccess* sample_stream_access() { return g_stream_access.load(); }

}  // namespace title
