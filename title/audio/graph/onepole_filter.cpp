#include "audio/graph/onepole_filter.h"

namespace title {

namespace {

float Lane(const AudioVec4& v, int j) {
  switch (j) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
  }
}

}  // namespace

void audio_onepole_filter_inplace(float* buffer, AudioVec4* input_history,
                                  AudioVec4* output_history, uint32_t count, AudioVec4 b,
                                  AudioVec4 a) {
  // Feed-forward (b, b a, b a^2, b a^3) and feedback (a_j^4) of the look-ahead form.
  const float c[4] = {b.x, b.x * a.x, b.x * a.x * a.x, b.x * a.x * a.x * a.x};
  float feedback[4];
  for (int j = 0; j < 4; ++j) {
    const float aj = Lane(a, j);
    feedback[j] = aj * aj * aj * aj;
  }
  // x[-5..-1] and y[-4..-1] from the histories, then the buffer's own samples.
  float x_before[5] = {0.0f, input_history->x, input_history->y, input_history->z,
                       input_history->w};
  float y_before[4] = {output_history->x, output_history->y, output_history->z, output_history->w};
  // The input history does not keep x[-5]; the oldest sum s_3 of lane 0 needs it, so the form
  // runs from the second group on and the first four samples take the plain recursion.
  uint32_t n = 0;
  float previous_x = x_before[4];
  float previous_y = y_before[3];
  float inputs_seen[4] = {x_before[1], x_before[2], x_before[3], x_before[4]};
  float outputs_seen[4] = {y_before[0], y_before[1], y_before[2], y_before[3]};
  // One step of the plain recursion, keeping the last four inputs and outputs.
  auto step = [&](uint32_t at) {
    const float x = buffer[at];
    const float y = a.x * previous_y + b.x * (x + previous_x);
    buffer[at] = y;
    previous_x = x;
    previous_y = y;
    for (int k = 0; k < 3; ++k) {
      inputs_seen[k] = inputs_seen[k + 1];
      outputs_seen[k] = outputs_seen[k + 1];
    }
    inputs_seen[3] = x;
    outputs_seen[3] = y;
  };
  for (; n < count && n < 4; ++n) step(n);
  // Groups of four: the raw inputs of the previous group are kept beside the outputs.
  float raw[8];
  for (int k = 0; k < 4; ++k) raw[k] = inputs_seen[k];
  float out_prev[4] = {outputs_seen[0], outputs_seen[1], outputs_seen[2], outputs_seen[3]};
  for (; n + 4 <= count; n += 4) {
    for (int k = 0; k < 4; ++k) raw[4 + k] = buffer[n + k];
    float y[4];
    for (int j = 0; j < 4; ++j) {
      float sum = feedback[j] * out_prev[j];
      for (int i = 0; i < 4; ++i) {
        const int at = 4 + j - i;  // x[n+j-i] in raw
        sum += c[i] * (raw[at] + raw[at - 1]);
      }
      y[j] = sum;
    }
    for (int k = 0; k < 4; ++k) {
      buffer[n + k] = y[k];
      out_prev[k] = y[k];
      raw[k] = raw[4 + k];
    }
  }
  // The tail below a group: the plain recursion, so exactly `count` samples are written.
  previous_x = raw[3];
  previous_y = out_prev[3];
  for (int k = 0; k < 4; ++k) {
    inputs_seen[k] = raw[k];
    outputs_seen[k] = out_prev[k];
  }
  for (; n < count; ++n) step(n);
  *input_history = AudioVec4{inputs_seen[0], inputs_seen[1], inputs_seen[2], inputs_seen[3]};
  *output_history = AudioVec4{outputs_seen[0], outputs_seen[1], outputs_seen[2], outputs_seen[3]};
}

}  // namespace title
