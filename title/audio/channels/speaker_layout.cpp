/*
 * Translates the engine's output layout block into the struct the pans read, field by field. While
 * an engine runs, each call takes a fresh copy of its block; with none, the result comes from a
 * block built once out of the start constants.
 */
#include "audio/channels/speaker_layout.h"

#include "audio/base/engine_core.h"

namespace title::channels {

SpeakerLayout speaker_layout_from(const OutputLayoutBlock& block) {
  // The loop below indexes both structs' arrays with one counter, so their bounds must agree.
  static_assert(OutputLayoutBlock::kMaxPoints == SpeakerLayout::kMaxSpeakers);
  SpeakerLayout layout;
  layout.speaker_count = block.point_count;
  layout.pan_focus_scale = block.value_a;
  for (uint32_t i = 0; i < SpeakerLayout::kMaxSpeakers; ++i) {
    layout.speaker_angles[i] = block.points[i];
    layout.diffuse_gains[i] = block.weights[i];
  }
  layout.rear_gain = block.mode_value;
  layout.rear_enabled = block.mode_byte;
  layout.layout_changed = block.changed;
  return layout;
}

SpeakerLayout speaker_layout_current() {
  if (const AudioEngineCore* engine = audio_engine_core()) {
    return speaker_layout_from(engine->layout());
  }
  // Built on the first call that finds no engine, then reused.
  static const SpeakerLayout initial = [] {
    OutputLayoutBlock block;
    block.value_a = kLayoutValueA;
    for (uint32_t i = 0; i < 5; ++i) block.points[i] = kLayoutPoints[i];
    engine_layout_recompute(&block);
    return speaker_layout_from(block);
  }();
  return initial;
}

}  // namespace title::channels
