/*
 * Carries the reverb parameters from the master bank, or from the tunables, to the engine's
 * effect. audio_reverb_init must run first, once the master is loaded, because it fills the output
 * slots that audio_reverb_update reads. Each update gathers a complete current set, compares it
 * with the last set sent and passes on the whole block if they differ. Both sets are file-level
 * arrays with no lock.
 */
#include "audio/cues/master_reverb.h"

#include <cmath>

#include "audio/cues/cue_manager_globals.h"
#include "foundation/saturating_convert.h"

namespace title {

namespace {

float g_current[kReverbParamCount] = {};
// Starts at zero like the current set, so the first set with a nonzero value is sent, while an
// all-zero one counts as already sent.
float g_last_sent[kReverbParamCount] = {};

// Words 0, 1, 5 and 7 of the block are integers.
bool IsInteger(int32_t k) { return k == 0 || k == 1 || k == 5 || k == 7; }

TunableInt* IntTunable(int32_t k) {
  switch (k) {
    case 0: return &audio_reverb_room;
    case 1: return &audio_reverb_room_hf;
    case 5: return &audio_reverb_reflections;
    case 7: return &audio_reverb_level;
    default: return nullptr;
  }
}

// Null at 0, 1, 5 and 7, exactly where IntTunable is not; callers therefore try IntTunable first
// and use this result unchecked.
TunableFloat* FloatTunable(int32_t k) {
  static TunableFloat* const kFloats[kReverbParamCount] = {
      nullptr, nullptr, &audio_reverb_room_rolloff, &audio_reverb_decay_time,
      &audio_reverb_decay_hf_ratio, nullptr, &audio_reverb_reflections_delay, nullptr,
      &audio_reverb_delay, &audio_reverb_diffusion, &audio_reverb_density,
      &audio_reverb_hf_reference};
  return kFloats[k];
}

// Marks the variable itself and raises the shared flag that says some value has changed.
void MarkChanged(NamedVar& var) {
  var.flags |= kNamedVarChanged;
  named_var_values_changed = 1;
}

// Writes the value into tunable k only when it differs; integer parameters are truncated toward
// zero (saturating, so no float is out of an integer's range).
void WriteTunable(int32_t k, float v) {
  if (TunableInt* t = IntTunable(k)) {
    const int32_t i = float_to_int32_saturating(v);
    // Compared after truncation, so a drift from -1646.2 to -1646.7 stays at -1646 and marks
    // nothing.
    if (t->value == i) return;
    t->value = i;
    MarkChanged(*t);
    return;
  }
  TunableFloat* t = FloatTunable(k);
  // A NaN equals nothing, so it is written and marked as changed on every call.
  if (t->value == v && !std::isnan(v)) return;
  t->value = v;
  MarkChanged(*t);
}

float TunableValue(int32_t k) {
  if (TunableInt* t = IntTunable(k)) return static_cast<float>(t->value);
  return FloatTunable(k)->value;
}

// The first name the output table gives parameter k's output (id k + 1).
const char* OutputName(int32_t k) {
  // Output ids are one above parameter indices: parameter 0 is output 1 and parameter 11 is output
  // 12.
  for (const AudioNameEntry* e = audio_vocabulary().outputs; e->name; ++e) {
    if (e->id == k + 1) return e->name;
  }
  return nullptr;
}

// While any parameter is NaN the sets always differ, so the block goes out on every update.
bool SameSet() {
  for (int32_t k = 0; k < kReverbParamCount; ++k) {
    if (!(g_current[k] == g_last_sent[k])) return false;  // a NaN is never equal
  }
  return true;
}

// Integers are truncated here, after the comparison, so a room level moving from -1000.2 to
// -1000.7 sends a new block that still holds -1000.
AudioReverbParams Block() {
  auto i = [](int32_t k) { return float_to_int32_saturating(g_current[k]); };
  return AudioReverbParams{i(0),         i(1),         g_current[2], g_current[3],
                           g_current[4], i(5),         g_current[6], i(7),
                           g_current[8], g_current[9], g_current[10], g_current[11]};
}

}  // namespace

const float* audio_reverb_current() { return g_current; }
void audio_reverb_reset() {
  for (int32_t k = 0; k < kReverbParamCount; ++k) g_current[k] = g_last_sent[k] = 0.0f;
}

void audio_reverb_init(AudioBankRecord* master) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !master || !master->loaded()) return;
  for (int32_t k = 0; k < kReverbParamCount; ++k) {
    const char* name = OutputName(k);
    AudioOp* handle = name ? audio_find_output(master->graph, name) : nullptr;
    // Stored even when null, which clears a handle left from an earlier load; the update skips
    // null slots.
    master->outputs[k + 1] = handle;
    if (!handle) continue;
    const float v = engine->get_output(handle, master->instance);
    WriteTunable(k, v);
    g_current[k] = IsInteger(k) ? static_cast<float>(float_to_int32_saturating(v)) : v;
  }
}

void audio_reverb_update(AudioBankRecord* master) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !master || !master->instance) return;
  if (!audio_reverb_override.value) {
    for (int32_t k = 0; k < kReverbParamCount; ++k) {
      // A parameter without an output keeps the value it already had in the current set.
      if (AudioOp* handle = master->outputs[k + 1]) {
        g_current[k] = engine->get_output(handle, master->instance);
      }
    }
    // Only this branch writes the tunables; doing so under the override would overwrite the values
    // being tuned.
    if (audio_reverb_publish.value) {
      for (int32_t k = 0; k < kReverbParamCount; ++k) WriteTunable(k, g_current[k]);
    }
  } else {
    for (int32_t k = 0; k < kReverbParamCount; ++k) g_current[k] = TunableValue(k);
  }
  if (SameSet()) return;
  engine->set_effect_params(Block());
  for (int32_t k = 0; k < kReverbParamCount; ++k) g_last_sent[k] = g_current[k];
}

}  // namespace title
