// The random op: uniform, whole-number and ring-step draws between two bounds, on command, from
// the engine-wide random stream.
#include <cmath>

#include "audio/base/audio_diag.h"
#include "audio/base/engine_core.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_math.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kLow = 4;
// The low input starts at 4 and takes 12 bytes, which puts the high input at 16 and the record's
// end at 28.
constexpr uint32_t kHigh = 16;

// Wrapping 32-bit arithmetic.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

// Without an engine the draw is 0, which makes a uniform draw return the low bound.
uint32_t node_random_next() {
  AudioEngineCore* engine = audio_engine_core();
  return engine ? engine->next_noise() : 0;
}

const uint8_t* RandomOp::load(const uint8_t* data) {
  load_base(data);
  if (!param_valid(kLow) || !param_valid(kHigh)) return refuse("input past the op count"), nullptr;
  return data + 28;
}

bool RandomOp::instance_init(GraphInstance* instance) {
  *state<float>(instance) = 0.0f;
  return true;
}

// The value changes only here; reads return the last result. Both bounds are pulled anew for each
// accepted command, and each takes one draw from the shared stream.
void RandomOp::command(GraphInstance* instance, uint32_t code) {
  if (code > 2) {
    AUDIO_ASSERT(false, nullptr);
    return;
  }
  float* current = state<float>(instance);
  const float a = read_param(instance, kLow);
  const float b = read_param(instance, kHigh);
  switch (code) {
    case 0: {
      const float u = static_cast<float>(node_random_next());
      const float d = (b - a) * u;
      *current = std::fma(d, kRandomScale, a);
      break;
    }
    case 1: {
      // A fractional low bound moves up: 2.5 becomes 3.5 less kEpsilon, which truncates to 3 for a
      // small kEpsilon.
      const int32_t lo = to_int32_sat(static_cast<float>(static_cast<double>(a) + 1.0f) - kEpsilon);
      const int32_t hi = to_int32_sat(b);
      const float u = static_cast<float>(node_random_next());
      // Counts the whole numbers with both ends included: 3 to 7 gives 5. The 64-bit sum avoids
      // signed overflow at extreme bounds.
      const int32_t n = Wrap(int64_t{hi} - lo + 1);
      const int32_t offset = to_int32_sat(kRandomIntScale * (static_cast<float>(n) * u));
      *current = static_cast<float>(Wrap(int64_t{lo} - offset));
      break;
    }
    case 2: {
      const int32_t span = to_int32_sat(b - a);
      const int32_t bias = to_int32_sat(-kStepBias);
      const float u = static_cast<float>(node_random_next());
      const float position = *current - a;
      const int32_t step =
          to_int32_sat(kRandomIntScale * (u * static_cast<float>(Wrap(int64_t{span} - bias))));
      const int32_t m = to_int32_sat(position + static_cast<float>(Wrap(int64_t{1} - step)));
      // A span of 4 makes a ring of 5 places. It is 64-bit because a saturated span plus 1 does
      // not fit in 32 bits.
      const int64_t ring = int64_t{span} + 1;
      // A ring of no places (span -1) has nowhere to go: the value stays.
      if (ring == 0) break;
      // On a ring of 5, m = 7 wraps to 2, so the value becomes a + 2.
      const int64_t r = int64_t{m} % ring;
      *current = a + static_cast<float>(r);
      break;
    }
  }
}

float RandomOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  return *state<float>(instance);
}

}  // namespace title
