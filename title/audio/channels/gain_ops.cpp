// The classes whose matrix is a fixed shape scaled by gains: the 1 x 1 gain, the 2 x 4 matrix
// and the diagonal and five-to-six maps. Nothing here is cached between ticks but the matrix
// inputs' last values.
#include "audio/channels/channel_ops.h"

#include <cstring>

#include "audio/channels/ring_pan.h"

namespace title::channels {

namespace {

constexpr MultiChannelShape kGain1x1{"gain 1x1", 24, 1, 1, 0, 0x800};
constexpr MultiChannelShape kMatrix2x4{"matrix 2x4", 120, 2, 4, 8, 0x1000};
constexpr MultiChannelShape kDiagonal5{"diagonal 5", 24, 5, 5, 2, 0x4000};
constexpr MultiChannelShape kMap5To6{"map 5 to 6", 36, 5, 6, 2, 0x4000};
constexpr MultiChannelShape kDiagonal6{"diagonal 6", 24, 6, 6, 2, 0x8000};

// The own block of the fixed maps: two words no method reads again.
void InitFixedMap(float* own) {
  auto* s = reinterpret_cast<FixedMapState*>(own);
  s->period = kPeriod;
  s->lower_bound = kLowerBound;
}

// Entry i's matrix: v on the diagonal of a size x size matrix, 0 elsewhere.
void SetDiagonal(MultiChannelOpState* state, uint32_t i, uint32_t size, float v) {
  float m[36] = {};
  for (uint32_t r = 0; r < size; ++r) m[(size + 1) * r] = v;
  mc_state_set_gain_row(state, i, m);
}

}  // namespace

Gain1x1Op::Gain1x1Op(Graph* graph, uint32_t opcode) : MultiChannelOp(graph, opcode, kGain1x1) {}

void Gain1x1Op::tick(GraphInstance* instance, MultiChannelOpState* state, float*) {
  const float m = param(instance, 4);  // read every tick, also without entries
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float g = entry_gain(instance, i);
    mc_state_set_gain(state, i, 0, 0, g * m);
  }
}

Matrix2x4Op::Matrix2x4Op(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kMatrix2x4) {}

void Matrix2x4Op::init_own_block(float* own) const {
  std::memset(own, 0, sizeof(Matrix2x4State));
}

void Matrix2x4Op::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<Matrix2x4State*>(own);
  float p[8];
  for (uint32_t k = 0; k < 8; ++k) {
    p[k] = param(instance, 16 + 12 * k);
    if (input_differs(s->last[k], p[k])) s->last[k] = p[k];
  }
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float g = entry_gain(instance, i);
    float m[8];
    for (uint32_t k = 0; k < 8; ++k) m[k] = p[k] * g;  // rows: p0..p3, p4..p7
    mc_state_set_gain_row(state, i, m);
  }
}

Diagonal5Op::Diagonal5Op(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kDiagonal5) {}

void Diagonal5Op::init_own_block(float* own) const { InitFixedMap(own); }

void Diagonal5Op::tick(GraphInstance* instance, MultiChannelOpState* state, float*) {
  const float p0 = param(instance, 4);
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    SetDiagonal(state, i, 5, p0 * entry_gain(instance, i));
  }
}

Map5To6Op::Map5To6Op(Graph* graph, uint32_t opcode) : MultiChannelOp(graph, opcode, kMap5To6) {}

void Map5To6Op::init_own_block(float* own) const { InitFixedMap(own); }

void Map5To6Op::tick(GraphInstance* instance, MultiChannelOpState* state, float*) {
  const float p0 = param(instance, 4);
  const float p1 = param(instance, 16);
  // Row r goes to column r, rows 3 and 4 skip column 3, which every row fills with p1.
  constexpr uint32_t kDiagonal[5] = {0, 7, 14, 22, 29};
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float v = p0 * entry_gain(instance, i);
    float m[30] = {};
    for (uint32_t r = 0; r < 5; ++r) {
      m[kDiagonal[r]] = v;
      m[6 * r + 3] = p1;
    }
    mc_state_set_gain_row(state, i, m);
  }
}

Diagonal6Op::Diagonal6Op(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kDiagonal6) {}

void Diagonal6Op::init_own_block(float* own) const { InitFixedMap(own); }

void Diagonal6Op::tick(GraphInstance* instance, MultiChannelOpState* state, float*) {
  const float m = param(instance, 4);
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    SetDiagonal(state, i, 6, m * entry_gain(instance, i));
  }
}

}  // namespace title::channels
