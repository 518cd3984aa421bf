// The multi-channel classes. Each steers its `MultiChannelOpState` through the frame of
// mc_op.h: a gain matrix of rows x columns per entry, written once per control frame, toward
// which the state's gains glide across the next frame. Own blocks are the op's inline record.
#pragma once

#include <cstdint>

#include "audio/channels/mc_op.h"
#include "audio/channels/speaker_layout.h"
#include "audio/graph/opcodes.h"

namespace title::channels {

// Master gain times each entry's gain, one element per entry.
class Gain1x1Op final : public MultiChannelOp {
 public:
  Gain1x1Op(Graph* graph, uint32_t opcode);
  // The class's empty method.
  void empty_method() const {}

 protected:
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// Eight inputs are the 2 x 4 matrix, times each entry's gain.
struct Matrix2x4State {
  float last[8];
};
class Matrix2x4Op final : public MultiChannelOp {
 public:
  Matrix2x4Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// The fixed maps: the 5 x 5 and 6 x 6 diagonals, and 5 to 6 (rows 3 and 4 to columns 4 and 5,
// column 3 a level of its own in every row).
struct FixedMapState {
  float period;
  float lower_bound;
};
class Diagonal5Op final : public MultiChannelOp {
 public:
  Diagonal5Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};
class Map5To6Op final : public MultiChannelOp {
 public:
  Map5To6Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};
class Diagonal6Op final : public MultiChannelOp {
 public:
  Diagonal6Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// Equal-power stereo pan of a mono source.
struct Pan1x2State {
  float unused;
  float last_pan;
  float gain0;
  float gain1;
};
class Pan1x2Op final : public MultiChannelOp {
 public:
  Pan1x2Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// Two rows, each panned between the two columns by its own pan.
struct DualPan2x2State {
  float last_pan0;
  float last_pan1;
  float a0, a1;  // row 0 to columns 0 and 1
  float b0, b1;  // row 1
};
class DualPan2x2Op final : public MultiChannelOp {
 public:
  DualPan2x2Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// Equal-power crossfade of two rows into one column.
struct Crossfade2x1State {
  float last_position;
  float gain0;
  float gain1;
};
class Crossfade2x1Op final : public MultiChannelOp {
 public:
  Crossfade2x1Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// A mono source on the speaker ring: five columns (L, R, C, Ls, Rs).
struct Pan1x5State {
  float last_angle;
  float last_second;
  float last_focus;   // d
  float base_share;   // b = sqrt(1 - d)
  float pan_share;    // a = sqrt(d)
  float gains[8];
};
class Pan1x5Op final : public MultiChannelOp {
 public:
  Pan1x5Op(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// One pan row of the surround pans: cached inputs, the two weights and the speaker gains.
struct SurroundRow {
  float angle;
  float second;
  float focus;       // x
  float diffuse;     // sqrt(1 - x)
  float directional; // sqrt(x)
};

// Two rows on the ring, each with its own angle, second angle and focus.
struct DualSurroundPanState {
  SurroundRow rows[2];
  float gains[2][8];
};
class DualSurroundPanOp final : public MultiChannelOp {
 public:
  DualSurroundPanOp(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// Four rows on the ring; entries whose target is an audio port are re-bound every tick.
struct QuadSurroundPanState {
  SurroundRow rows[4];
  float gains[4][8];
};
class QuadSurroundPanOp final : public MultiChannelOp {
 public:
  QuadSurroundPanOp(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// A mono source over six columns: five speakers and column 3 (LFE) at a level of its own.
struct SixPanState {
  SurroundRow row;
  float gains[8];
};
class SixPanOp final : public MultiChannelOp {
 public:
  SixPanOp(Graph* graph, uint32_t opcode);

 protected:
  void init_own_block(float* own) const override;
  void tick(GraphInstance* instance, MultiChannelOpState* state, float* own) override;
};

// The mixing object a bound link wires: placed from outside, deleted by the link's release.
class BoundMixingObject {
 public:
  virtual ~BoundMixingObject() = default;
  virtual uint32_t bind_input(uint32_t slot, uint32_t kind, uint32_t ref) = 0;
  virtual uint32_t bind_output(uint32_t entry, uint32_t kind, uint32_t ref) = 0;
};

// Wires an outside mixing object's slots to the graph's ops; owns the object once placed.
class BoundLinkOp final : public MultiChannelOp {
 public:
  BoundLinkOp(Graph* graph, uint32_t opcode);
  uint32_t end_of_build(uint32_t running) override { return running; }
  bool instance_init(GraphInstance* instance) override;
  void connect(GraphInstance* instance) override;
  void control_frame(GraphInstance*) override {}
  void instance_release(GraphInstance* instance) override;
  uint32_t binding_kind() const override { return kBindingUnbound; }

  // Gives the instance's link its object (taking ownership; an earlier one is deleted).
  void place(GraphInstance* instance, BoundMixingObject* object) const;
  BoundMixingObject* object(const GraphInstance* instance) const;
  // Reports when no object is placed.
  void check(GraphInstance* instance) const;

 protected:
  void tick(GraphInstance*, MultiChannelOpState*, float*) override {}
};

}  // namespace title::channels
