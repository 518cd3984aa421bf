/*
 * Defines two flags and a table pairing sequence indices with the functions that set them up by
 * name; readers test a flag through one atomic load, without a lock.
 */
#include "audio/engine/sample_globals.h"

#include <atomic>

#include "foundation/global_families.h"

namespace title {

TunableFlag pcm_convert_select_ab;
TunableFlag pcm_convert_select_cd;

namespace {

void select_ab_construct() { global_flag_tunable(pcm_convert_select_ab, "pcm_convert_select_ab", true); }
void select_cd_construct() { global_flag_tunable(pcm_convert_select_cd, "pcm_convert_select_cd", true); }

constexpr GlobalInitializer kInitializers[] = {
    {428, select_ab_construct},
    {429, select_cd_construct},
};

}  // namespace

InitializerBlock sample_data_initializers() { return kInitializers; }

// Any nonzero byte counts as set; the relaxed load orders no other memory.
bool tunable_flag_value(const TunableFlag& flag) {
  return std::atomic_ref<const uint8_t>(flag.value).load(std::memory_order_relaxed) != 0;
}

}  // namespace title
