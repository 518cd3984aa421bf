// The listener-relative op: a source placed in its own frame, seen from a listener's frame.
// Set-up builds both frames from the record's constants with the tick's rules and formulas, so
// the outputs do not jump at the first tick; the tick polls the connected inputs, rebuilds only
// what moved beyond the tolerance and recomputes the outputs every control frame.
#include <cmath>

#include "audio/graph/graph.h"
#include "audio/graph/opcode_table.h"
#include "audio/nodes/listener_geometry.h"
#include "audio/nodes/node_classes.h"
#include "audio/nodes/node_constants.h"
#include "audio/nodes/node_vectors.h"

namespace title {

using namespace nodes;

namespace {

constexpr uint32_t kBias = 4;
constexpr int kOriginColumn = 3;
constexpr int kZColumn = 2;
constexpr int kYColumn = 1;

// An arc cosine in half turns, its argument limited to [kLowerBound, 1].
float AngleOf(float c) {
  float angle;
  // Rounding can carry the dot product of two unit vectors just past 1 or -1, where acos gives
  // NaN, so the ends are answered directly. A cosine of 0 gives 0.5 and -1 gives 1.
  if (c > 1.0f) {
    angle = 0.0f;
  } else if (c < kLowerBound) {
    angle = kHalfTurn;
  } else {
    angle = static_cast<float>(std::acos(static_cast<double>(c)));
  }
  return kAngleScale * angle;
}

// The angle between a unit vector and the direction of d; 0 for a zero d.
float AngleTo(const float unit[4], const float d[4]) {
  const float d2 = node_dot3(d, d);
  // Tested before the reciprocal root, which has no finite value at 0.
  if (d2 == 0.0f) return 0.0f;
  const float r = node_rsqrt_in_range(d2);
  float n[4];
  for (int i = 0; i < 4; ++i) n[i] = d[i] * r * 1.0f;
  return AngleOf(node_dot3(unit, n));
}

}  // namespace

// A vector slot may hold kNoIndex, meaning its constant is used; any other index must be in range.
// The record has a fixed size, so reading resumes 192 bytes on.
const uint8_t* ListenerRelativeOp::load(const uint8_t* data) {
  load_base(data);
  if (!param_valid(kBias)) return refuse("input past the op count"), nullptr;
  for (uint32_t at : {kOffsetInput, kDirectionInput, kSourceOrigin, kSourceZ, kSourceY,
                      kListenerOrigin, kListenerZ, kListenerY}) {
    const uint32_t source = word_at(at);
    if (source != kNoIndex && !index_valid(source)) {
      return refuse("vector input past the op count"), nullptr;
    }
  }
  return data + 192;
}

// load checks index ranges; this asks of each connected slot whether the op it names can feed a
// vector input, and returns the first fault text, or null when there is none.
const char* ListenerRelativeOp::link_fault() const {
  for (uint32_t at : {kOffsetInput, kDirectionInput, kSourceOrigin, kSourceZ, kSourceY,
                      kListenerOrigin, kListenerZ, kListenerY}) {
    const uint32_t source = word_at(at);
    if (source == kNoIndex) continue;
    if (const char* fault = vector_link(source)) return fault;
  }
  return nullptr;
}

// Skips the slot's source index word: offset 16 reads x, y, z at 20, 24 and 28.
AudioVec4 ListenerRelativeOp::constant_of(uint32_t offset) const {
  return {float_at(offset + 4), float_at(offset + 8), float_at(offset + 12), 0.0f};
}

// The order matters: columns before the rebuild, the rebuilt listener frame before its inverse,
// world values before listener values. Constants are used even for connected slots, whose ops are
// first read in control_frame.
bool ListenerRelativeOp::instance_init(GraphInstance* instance) {
  ListenerRelativeState* s = state<ListenerRelativeState>(instance);
  *s = ListenerRelativeState{};
  s->offset = constant_of(kOffsetInput);
  s->local_direction = listener_direction_rule(constant_of(kDirectionInput), kReferenceAxis);
  frame_set_column(&s->source_frame, kOriginColumn, constant_of(kSourceOrigin));
  frame_set_column(&s->source_frame, kZColumn,
                   listener_direction_rule(constant_of(kSourceZ), kReferenceAxis));
  frame_set_column(&s->source_frame, kYColumn, constant_of(kSourceY));
  frame_rebuild(&s->source_frame);
  frame_set_column(&s->listener_frame, kOriginColumn, constant_of(kListenerOrigin));
  frame_set_column(&s->listener_frame, kZColumn,
                   listener_direction_rule(constant_of(kListenerZ), kReferenceAxis));
  frame_set_column(&s->listener_frame, kYColumn,
                   listener_direction_rule(constant_of(kListenerY), kUpAxis));
  frame_rebuild(&s->listener_frame);
  // A rigid inverse relies on orthonormal axes, so it has to follow the rebuild.
  audio_mat_rigid_inverse(&s->listener_inverse, s->listener_frame);
  s->world_point = frame_point(s->source_frame, s->offset);
  audio_vec_transform3(&s->world_direction, s->source_frame, s->local_direction);
  s->listener_point = frame_point(s->listener_inverse, s->world_point);
  audio_vec_transform3(&s->listener_direction, s->listener_inverse, s->world_direction);
  compute_outputs(s, float_at(kBias + 8));
  return true;
}

// Gathers changes first, then recomputes along the chain from source frame to world point to
// listener point, leaving out stages whose inputs stood still. The outputs follow on every call,
// since the bias may have moved alone.
void ListenerRelativeOp::control_frame(GraphInstance* instance) {
  ListenerRelativeState* s = state<ListenerRelativeState>(instance);
  const double bias = read_param(instance, kBias);
  bool position_changed = false;
  bool direction_changed = false;
  bool source_changed = false;
  bool listener_changed = false;
  auto poll = [&](uint32_t offset, AudioVec4* out) {
    const uint32_t source = word_at(offset);
    if (source == kNoIndex) return false;
    alignas(16) float v[4];
    read_vector(instance, source, v);
    v[3] = 0.0f;
    *out = listener_from_array(v);
    return true;
  };
  auto differs = [](const AudioVec4& a, const AudioVec4& b) {
    float x[4];
    float y[4];
    listener_to_array(a, x);
    listener_to_array(b, y);
    return vector_changed(x, y);
  };

  AudioVec4 v;
  // The stored offset is replaced only when the difference exceeds the tolerance, so slow drift
  // adds up against the old value until it counts.
  if (poll(kOffsetInput, &v) && differs(s->offset, v)) {
    s->offset = v;
    position_changed = true;
  }
  if (poll(kDirectionInput, &v)) {
    // Normalised before the comparison because the stored direction is: an input of (0, 0, 2)
    // would otherwise differ from the stored (0, 0, 1) on every frame.
    v = listener_direction_rule(v, kReferenceAxis);
    if (differs(s->local_direction, v)) {
      s->local_direction = v;
      direction_changed = true;
    }
  }
  struct FrameInput {
    uint32_t offset;
    int column;
    const float* fallback;  // the direction rule's, or null: used as it comes
  };
  // Writes the moved columns but does not rebuild; after a true result the axes need frame_rebuild
  // before the frame is used.
  auto poll_frame = [&](Frame3x4* frame, const FrameInput (&inputs)[3]) {
    bool changed = false;
    for (const FrameInput& input : inputs) {
      if (!poll(input.offset, &v)) continue;
      if (input.fallback) v = listener_direction_rule(v, input.fallback);
      if (differs(frame_column(*frame, input.column), v)) {
        frame_set_column(frame, input.column, v);
        changed = true;
      }
    }
    return changed;
  };
  const FrameInput source_inputs[3] = {{kSourceOrigin, kOriginColumn, nullptr},
                                       {kSourceZ, kZColumn, kReferenceAxis},
                                       {kSourceY, kYColumn, nullptr}};
  const FrameInput listener_inputs[3] = {{kListenerOrigin, kOriginColumn, nullptr},
                                         {kListenerZ, kZColumn, kReferenceAxis},
                                         {kListenerY, kYColumn, kUpAxis}};
  source_changed = poll_frame(&s->source_frame, source_inputs);
  listener_changed = poll_frame(&s->listener_frame, listener_inputs);
  // A moved frame shifts both the point and the direction, even when the offset and local
  // direction stood still.
  if (source_changed || listener_changed) position_changed = direction_changed = true;

  if (source_changed) frame_rebuild(&s->source_frame);
  if (position_changed || source_changed) s->world_point = frame_point(s->source_frame, s->offset);
  if (direction_changed || source_changed) {
    audio_vec_transform3(&s->world_direction, s->source_frame, s->local_direction);
  }
  if (listener_changed) {
    frame_rebuild(&s->listener_frame);
    audio_mat_rigid_inverse(&s->listener_inverse, s->listener_frame);
  }
  if (position_changed || listener_changed) {
    s->listener_point = frame_point(s->listener_inverse, s->world_point);
  }
  compute_outputs(s, bias);
}

// With length 5 and bias 4 the distance output is 5 - 2 = 3, while length 1 gives 0 rather than a
// negative distance. Angles are in half turns: a point at (1, 0, 0) reads 0.5 on output 0, and one
// straight behind at (0, 0, -1) reads 1.
void ListenerRelativeOp::compute_outputs(ListenerRelativeState* s, double bias) {
  float p[4];
  listener_to_array(s->listener_point, p);
  p[3] = 0.0f;
  const float length = vector_length(p);
  s->outputs[2] = length;
  if (bias != 0.0f) {
    const float m = static_cast<float>(bias * 0.5f);
    s->outputs[2] = length > m ? length - m : 0.0f;
  }
  s->outputs[0] = kAngleScale * static_cast<float>(std::atan2(p[0], p[2]));
  s->outputs[1] = kAngleScale * static_cast<float>(std::atan2(p[1], p[2]));
  float d[4];
  // d runs from the listener to the source point in world space. A source facing the listener
  // points against d and gives 1; one facing directly away gives 0.
  listener_to_array(s->world_point, d);
  const AudioVec4 origin = frame_column(s->listener_frame, kOriginColumn);
  d[0] -= origin.x;
  d[1] -= origin.y;
  d[2] -= origin.z;
  d[3] = 0.0f;
  float direction[4];
  listener_to_array(s->world_direction, direction);
  s->outputs[4] = AngleTo(direction, d);
  s->outputs[5] = AngleTo(kReferenceAxis, p);
}

// Reads compute nothing: they return what instance_init or the latest control_frame stored.
float ListenerRelativeOp::value(GraphInstance* instance, uint32_t output) const {
  if (output > 5) return undefined_output(output);
  return state<ListenerRelativeState>(instance)->outputs[output];
}

}  // namespace title
