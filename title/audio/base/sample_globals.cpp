/*
 * Defines the tunables of sample playback and streaming, and a table of numbered functions that
 * construct them with their names and defaults. Two of them also set a built flag, so readers can
 * tell a constructed value from one not yet set. Values that may change while another thread reads
 * them are loaded through atomic references.
 */
#include "audio/base/sample_globals.h"

#include <atomic>

#include "foundation/global_families.h"

namespace title {

TunableFlag pcm_convert_select_ab;
TunableFlag pcm_convert_select_cd;
TunableInt stream_request_bytes;
TunableInt xma_count_limit;
TunableFlag xma_trace;
TunableFlag stream_requests_step;
TunableFloat stream_level_limit;

namespace {

std::atomic<bool> g_step_built{false};
std::atomic<bool> g_level_limit_built{false};

void request_bytes_construct() {
  global_inline_int_tunable(stream_request_bytes, "stream_request_bytes", 131072);
}
void count_limit_construct() { global_inline_int_tunable(xma_count_limit, "xma_count_limit", 2048); }
void xma_trace_construct() { global_flag_tunable(xma_trace, "xma_trace", false); }
void requests_step_construct() {
  global_flag_tunable(stream_requests_step, "stream_requests_step", true);
  // Set after the construction, so the switch is not consulted before it has its default.
  g_step_built = true;
}
void level_limit_construct() {
  global_inline_float_tunable(stream_level_limit, "stream_level_limit", kStreamLevelLimit);
  // Stored last: a thread that sees true through the acquire load in stream_level_limit_built also
  // sees the constructed limit.
  g_level_limit_built = true;
}

void select_ab_construct() { global_flag_tunable(pcm_convert_select_ab, "pcm_convert_select_ab", true); }
void select_cd_construct() { global_flag_tunable(pcm_convert_select_cd, "pcm_convert_select_cd", true); }

constexpr GlobalInitializer kInitializers[] = {
    {418, request_bytes_construct}, {420, count_limit_construct}, {421, xma_trace_construct},
    {424, requests_step_construct}, {427, level_limit_construct}, {428, select_ab_construct},
    {429, select_cd_construct},
};

}  // namespace

InitializerBlock sample_data_initializers() { return kInitializers; }

bool streaming_enabled() {
  // Before construction the switch would read as off, so the built flag is tested first and
  // streaming counts as on.
  return !g_step_built.load(std::memory_order_relaxed) || tunable_flag_value(stream_requests_step);
}

bool stream_level_limit_built() { return g_level_limit_built.load(std::memory_order_acquire); }

// Read on the audio thread while the console may write it on the title's.
float stream_level_limit_value() {
  // The tunable is a plain float; the atomic reference makes this one load atomic without changing
  // its type, and relaxed order suffices for a single value.
  return std::atomic_ref<const float>(stream_level_limit.value).load(std::memory_order_relaxed);
}

bool tunable_flag_value(const TunableFlag& flag) {
  return std::atomic_ref<const uint8_t>(flag.value).load(std::memory_order_relaxed) != 0;
}

}  // namespace title
