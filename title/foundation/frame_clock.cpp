/*
 * Defines the two shared clock values, both zero until assigned.
 */
#include "foundation/frame_clock.h"

namespace title {

float frame_time = 0.0f;
uint32_t refresh_rate_hz = 0;

}  // namespace title
