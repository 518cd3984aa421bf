// The listener geometry's frame arithmetic, shared by its set-up and its tick: the direction
// rules, the rebuild of a frame's x and y axes and the point transform.
#pragma once

#include "audio/graph/affine.h"

namespace title {

// x, y, z of a vector as four floats (w 0) and back.
void listener_to_array(const AudioVec4& v, float out[4]);
AudioVec4 listener_from_array(const float v[4]);
// The received direction normalised, or `fallback` when its length is 0.
AudioVec4 listener_direction_rule(const AudioVec4& v, const float fallback[4]);
// A frame's column (0 x, 1 y, 2 z, 3 origin), w 0; and writing one.
AudioVec4 frame_column(const AudioTransform& f, int column);
void frame_set_column(AudioTransform* f, int column, const AudioVec4& v);
// x := normalise(y x z), then y := normalise(z x x): one handedness for set-up and tick, so a
// source on the listener's +x reads as +0.5 (to the right) whichever way the frame was built.
void frame_rebuild(AudioTransform* f);
// F p with the origin added.
AudioVec4 frame_point(const AudioTransform& f, const AudioVec4& p);

}  // namespace title
