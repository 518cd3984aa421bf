// The node op classes: control values computed from other ops' values (curves, tables, springs,
// smoothers, triggers, rolloff, listener geometry, random draws, a script machine). Each class
// is its record reader, its state block in the instance's inline area and its arithmetic; the
// frame they share is `NodeOp`. Lazy classes compute inside `value`, at most once per engine
// tick; the others work in `control_frame`, once per control frame.
#pragma once

#include <cstdint>

#include "audio/graph/affine.h"
#include "audio/nodes/node_op.h"

namespace title {

// Enters the node classes into the registry table (indexed by opcode).
void register_node_op_classes(OpClassInfo* classes);

// Lazy lookups: a curve of breakpoints and an evenly spaced table.
struct LazyLookupState {
  uint8_t dynamic;  // a value comes from an op: evaluate every tick
  // Starts at kStampNever; once_per_tick works on its address, and a false return means this
  // tick's result is already stored.
  uint32_t tick_stamp;
  float last_x;
  float result;
};

// load fills the op object, while everything that changes at run time sits in the instance's
// LazyLookupState. That is why value can be const and still cache its result, and why one op can
// serve several instances.
class BreakpointCurveOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(LazyLookupState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "curve"; }

 private:
  float point_value(GraphInstance* instance, uint32_t i) const;
  // At least 2 once load has succeeded; value takes count_ - 1 as the last breakpoint without
  // testing it.
  uint32_t count_ = 0;
};

// Shares the curve's state block and caching but has no keys: entries sit one unit of x apart from
// the start offset on, so the position gives the index directly, where the curve has to scan.
class IndexedTableOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(LazyLookupState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "table"; }

 private:
  uint32_t count_ = 0;
};

// Followers and filters, once per control frame.
struct SpringState {
  float position;
  float velocity;
};

// Works in control_frame, not on a read, so the state has no tick stamp: position and velocity are
// what one step leaves for the next.
class SpringFollowerOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(SpringState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "spring"; }
};

struct ControlLowpassState {
  float gain;
  float feedback;
  float last_input;
  float output;
  float last_cutoff;
};

class ControlLowpassOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ControlLowpassState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "smooth"; }
};

struct ThresholdTriggerState {
  uint32_t tick_stamp;
  uint8_t high;
  float last_x;
  float output;  // the output handed out in the stamp's tick
};

class ThresholdTriggerOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ThresholdTriggerState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* link_fault() const override;
  const char* type_name() const override { return "schmitt"; }
};

struct RolloffGainState {
  float result;
  uint32_t tick_stamp;
};

// There is no control_frame override, so the work falls to value. The state keeps no last input,
// so a new tick has nothing to compare against and cannot take the lookups' unchanged-input
// shortcut.
class RolloffGainOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(RolloffGainState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "rolloff"; }
};

struct SlewHoldState {
  float output;
  float hold_left;
};

class SlewHoldOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(SlewHoldState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* link_fault() const override;
  const char* type_name() const override { return "slew"; }
};

// Geometry.
struct ProjectedRatioState {
  float ratio;
  // Scaled to octaves by kLogScale = 1 / ln 2: a ratio of 2 gives 1, a ratio of 1 gives 0 and a
  // ratio of 0.5 gives -1.
  float log_ratio;
  float aux[3];
  uint32_t tick_stamp;
};

class ProjectedRatioOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ProjectedRatioState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  // Gets the state block and no instance, so it has nothing to read other ops' values with; the
  // vector has to be in the state beforehand or come from the record.
  void vector_value(uint8_t* inline_area, float* out) const override;
  bool vector_source() const override { return true; }
  const char* link_fault() const override;
  const char* type_name() const override { return "ratio"; }
};

// Four floats with plain float alignment, unlike SegmentPointState below, so code reading the
// block as one vector must not assume a 16-byte boundary.
struct ComposeVectorState {
  float x, y, z;
  float length;
};

class ComposeVectorOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ComposeVectorState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  void vector_value(uint8_t* inline_area, float* out) const override;
  bool vector_source() const override { return true; }
  const char* link_fault() const override;
  const char* type_name() const override { return "compose"; }
};

struct alignas(16) SegmentPointState {
  float v[4];
};

class SegmentClosestPointOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(SegmentPointState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  void vector_value(uint8_t* inline_area, float* out) const override;
  bool vector_source() const override { return true; }
  const char* link_fault() const override;
  const char* type_name() const override { return "closest"; }
};

// Rows {x axis[i], y axis[i], z axis[i], origin[i]}: the graph core's rigid transform.
using Frame3x4 = AudioTransform;

// The stages of the listener op's chain, kept so that unmoved ones can be reused: offset and
// local_direction go through source_frame to the world values, world_point goes through
// listener_inverse to listener_point, and the outputs are worked out from those. Code that changes
// a stage must refresh the ones after it.
struct alignas(16) ListenerRelativeState {
  AudioVec4 offset;
  AudioVec4 local_direction;
  AudioVec4 listener_point;
  AudioVec4 listener_direction;
  AudioVec4 world_point;
  AudioVec4 world_direction;
  Frame3x4 source_frame;
  Frame3x4 listener_frame;
  Frame3x4 listener_inverse;
  // 0 and 1 are the horizontal and vertical angles of the point in half turns, 2 is the distance
  // less half the bias, 4 is the angle off the source's direction and 5 the angle off the
  // listener's z axis.
  float outputs[6];
};

class ListenerRelativeOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(ListenerRelativeState); }
  bool instance_init(GraphInstance* instance) override;
  // The tick: polls the connected inputs, rebuilds what moved, recomputes the outputs.
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* link_fault() const override;
  const char* type_name() const override { return "listener"; }

  // Body offsets of the vector inputs.
  static constexpr uint32_t kOffsetInput = 16;
  // A slot is 16 bytes: a source index, then x, y, z for use when that index is kNoIndex. The
  // direction's constant is thus at 36, 40 and 44.
  static constexpr uint32_t kDirectionInput = 32;
  static constexpr uint32_t kSourceOrigin = 64;
  static constexpr uint32_t kSourceZ = 80;
  static constexpr uint32_t kSourceY = 96;
  static constexpr uint32_t kListenerOrigin = 128;
  static constexpr uint32_t kListenerZ = 144;
  static constexpr uint32_t kListenerY = 160;

 private:
  AudioVec4 constant_of(uint32_t offset) const;
  // Static and fed from the state, so set-up and tick run the same formulas; the bias is passed in
  // because the two obtain it differently.
  static void compute_outputs(ListenerRelativeState* s, double bias);
};

// Values, probes and ramps. The probe hands every read to the engine's trace routine.
class ProbeOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  // With no inline_size or instance_init override the class adds no state and no tick stamp, so a
  // second read in one tick is not answered from a cache.
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "probe"; }
};

struct FoldedRampState {
  float output;
  uint32_t tick_stamp;
  float cached[6];  // folded driver, lo, a, hi, b, exponent
};

class FoldedRampOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(FoldedRampState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "foldramp"; }
};

struct PowState {
  uint32_t tick_stamp;
  float last_x;
  float result;
};

class PowOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(PowState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "pow"; }
};

// The state of the lazy one-input functions (fraction, quantize, sine, reciprocal).
struct LazyResultState {
  // Without a last input beside it there is no telling whether x moved, so this block supports
  // reuse within a tick but not across ticks.
  uint32_t tick_stamp;
  float result;
};

// One class covers four ops; the constructor's opcode tells them apart, which is why that
// constructor is declared instead of inherited and type_name is not fixed inline.
enum class LazyFunction : uint8_t { kFraction, kQuantize, kSine, kReciprocal };

class LazyFunctionOp final : public NodeOp {
 public:
  LazyFunctionOp(Graph* graph, uint32_t opcode);
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(LazyResultState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override;

 private:
  float apply(GraphInstance* instance, float x) const;
  // Has no default value, so the constructor must set it before anything reads it.
  LazyFunction function_;
};

struct CombinerState {
  float result;
  uint32_t tick_stamp;
};

enum class Combine : uint8_t { kProduct, kSum, kMinimum, kMaximum };

class CombinerOp final : public NodeOp {
 public:
  CombinerOp(Graph* graph, uint32_t opcode);
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(CombinerState); }
  bool instance_init(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override;

 private:
  Combine combine_;
  uint32_t count_ = 0;
};

struct SlopeState {
  // The input one control frame earlier. The slope is the change from it, so it has to be
  // overwritten after the subtraction, not before.
  float previous;
  float slope;
};

class SlopeOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(SlopeState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "slope"; }
};

// Has a command but no control_frame override, so nothing here runs by the clock; the state is a
// bare float, the value held between commands.
class SampleHoldOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(float); }
  bool instance_init(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t code) override;
  uint32_t command_count() const override { return 1; }
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "hold"; }
};

// Time and chance.
struct AccumulatorState {
  uint8_t running;
  uint8_t armed;
  float level;
};

// Driven from two sides, time through control_frame and events through its four commands. The
// class adds no fields to the op, so running, armed and level carry what one side leaves for the
// other.
class AccumulatorOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(AccumulatorState); }
  bool instance_init(GraphInstance* instance) override;
  void control_frame(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t code) override;
  uint32_t command_count() const override { return 4; }
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* link_fault() const override;
  const char* type_name() const override { return "accumulate"; }
};

// The state is a single float and holds no seed. The stream behind node_random_next is
// engine-wide, so anything drawing from it shifts what the next caller gets.
class RandomOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(float); }
  bool instance_init(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t code) override;
  uint32_t command_count() const override { return 3; }
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "random"; }
};

struct WeightedChoiceState {
  float chosen_value;
  // Sized to kChoiceMaxEntries, so an entry count above 24 would run past the array. Held per
  // instance, so a change to one instance's weights leaves another's alone.
  float weights[24];
};

class WeightedChoiceOp final : public NodeOp {
 public:
  using NodeOp::NodeOp;
  const uint8_t* load(const uint8_t* data) override;
  uint32_t inline_size() const override { return sizeof(WeightedChoiceState); }
  bool instance_init(GraphInstance* instance) override;
  void command(GraphInstance* instance, uint32_t code) override;
  uint32_t command_count() const override { return 2; }
  float value(GraphInstance* instance, uint32_t output) const override;
  const char* type_name() const override { return "choice"; }

 private:
  // Const as to the op: reload and pick can change the instance's state block but not count_.
  void reload(GraphInstance* instance) const;
  void pick(GraphInstance* instance) const;
  // Body offset of entry i, with 48 bytes to an entry: entry 0 is at 20, entry 1 at 68, and entry
  // 23, the last that weights has room for, at 1124.
  uint32_t entry(uint32_t i) const { return 20 + 48 * i; }
  uint32_t count_ = 0;
};

// The engine-wide random stream: advances the seed once and gives the new value.
uint32_t node_random_next();

}  // namespace title
