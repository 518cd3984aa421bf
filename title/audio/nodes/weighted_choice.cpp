// The weighted choice: picks one of its entries with odds by weight, then lowers the chosen
// entry's weight by its scale and raises the others by their increments; reloads the weights
// when their total has fallen to the threshold.
#include "audio/base/audio_diag.h"
#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kThreshold = 8;
constexpr uint32_t kValue = 0;
constexpr uint32_t kWeight = 12;
constexpr uint32_t kScale = 24;
constexpr uint32_t kIncrement = 36;

}  // namespace

const uint8_t* WeightedChoiceOp::load(const uint8_t* data) {
  load_base(data);
  count_ = load_be32(data + 4);
  if (count_ < kChoiceMinEntries || count_ > kChoiceMaxEntries) {
    return refuse("entry count outside 2..24"), nullptr;
  }
  if (!param_valid(kThreshold)) return refuse("input past the op count"), nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    for (uint32_t at : {kValue, kWeight, kScale, kIncrement}) {
      if (!param_valid(entry(i) + at)) return refuse("input past the op count"), nullptr;
    }
  }
  return data + entry(count_);
}

bool WeightedChoiceOp::instance_init(GraphInstance* instance) {
  WeightedChoiceState* s = state<WeightedChoiceState>(instance);
  s->chosen_value = 0.0f;
  reload(instance);
  return true;
}

void WeightedChoiceOp::reload(GraphInstance* instance) const {
  WeightedChoiceState* s = state<WeightedChoiceState>(instance);
  for (uint32_t i = 0; i < count_; ++i) s->weights[i] = read_param(instance, entry(i) + kWeight);
}

void WeightedChoiceOp::pick(GraphInstance* instance) const {
  WeightedChoiceState* s = state<WeightedChoiceState>(instance);
  const uint32_t n = count_;
  auto total_weight = [&] {
    float total = 0.0f;
    for (uint32_t i = 0; i < n; ++i) total = total + s->weights[i];
    return total;
  };
  float total = total_weight();
  float threshold = read_param(instance, kThreshold);
  if (threshold < 0.0f) threshold = 0.0f;
  if (!(total > threshold)) {
    reload(instance);
    // The reloaded weights are what the draw must see.
    total = total_weight();
  }
  const float u = static_cast<float>(node_random_next());
  float r = (total * u) * kRandomScale;
  // A remainder past every weight (negative weights, rounding) takes the last entry.
  uint32_t chosen = n - 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (!(r > s->weights[i])) {
      chosen = i;
      break;
    }
    r = r - s->weights[i];
  }
  s->chosen_value = read_param(instance, entry(chosen) + kValue);
  s->weights[chosen] = s->weights[chosen] * read_param(instance, entry(chosen) + kScale);
  for (uint32_t j = (chosen + 1) % n; j != chosen; j = (j + 1) % n) {
    s->weights[j] = s->weights[j] + read_param(instance, entry(j) + kIncrement);
  }
}

void WeightedChoiceOp::command(GraphInstance* instance, uint32_t code) {
  switch (code) {
    case 0: pick(instance); break;
    case 1: reload(instance); break;
    default: AUDIO_ASSERT(false, nullptr); break;
  }
}

float WeightedChoiceOp::value(GraphInstance* instance, uint32_t output) const {
  if (output != 0) return undefined_output(output);
  return state<WeightedChoiceState>(instance)->chosen_value;
}

}  // namespace title
