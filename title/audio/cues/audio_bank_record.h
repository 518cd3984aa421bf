// The nine bank slots of the cue manager and the vocabulary they are resolved with. Each slot is
// one loaded bank graph running as one instance; per id it holds the bank's cue, control and
// output op, or null. Closing a slot clears graph and instance but keeps the handle tables (the
// next open overwrites them), so every operation that uses a handle tests graph and instance.
#pragma once

#include <cstdint>

#include "audio/cues/audio_bank_names.h"
#include "audio/cues/cue_engine.h"

namespace title {

// The controls' values last posted to the slot's instance, so a value posted again unchanged
// is not (each post is a locked request the audio thread executes). Only the title writes the
// controls it names: no bank's script stores to them, so the instance still holds the value.
struct PostedControls {
  uint32_t bits[kAudioControlCount] = {};  // a float's bits: -0 differs from 0, a NaN is itself
  uint32_t known = 0;                      // bit id: bits[id] is the value last posted
  uint32_t generation = 0;                 // the cue engine the values went to
  // Forgets every value: the next post of each control goes through.
  void clear() { known = 0; }
};
static_assert(kAudioControlCount <= 32, "one bit of `known` per control");

struct AudioBankRecord {
  Graph* graph = nullptr;
  GraphInstance* instance = nullptr;
  AudioOp* cues[kAudioCueCount] = {};
  AudioOp* controls[kAudioControlCount] = {};
  AudioOp* outputs[kAudioOutputCount] = {};
  PostedControls posted;  // of `instance`; cleared whenever the slot opens or closes

  bool loaded() const { return graph != nullptr && instance != nullptr; }
};

inline constexpr int32_t kNumberedBankCount = 6;

// The nine slots: the master bank, named banks A and B, numbered banks 1 to 6.
struct AudioBanks {
  AudioBankRecord master;
  AudioBankRecord a;
  AudioBankRecord b;
  AudioBankRecord numbered[kNumberedBankCount];  // bank n at index n - 1
  uint8_t paused = 0;  // the pause state last passed to the numbered banks
};

AudioBanks& audio_banks();
// Numbered bank n (1..6).
inline AudioBankRecord& audio_numbered_bank(int32_t n) { return audio_banks().numbered[n - 1]; }

// The names the banks are resolved with: the title's tables, or a test's.
struct AudioVocabulary {
  const AudioNameEntry* cues;
  const AudioNameEntry* controls;
  const AudioNameEntry* outputs;
  const AudioBankNames* banks;
};
const AudioVocabulary& audio_vocabulary();
// Null restores the title's own.
void audio_vocabulary_set(const AudioVocabulary* vocabulary);

// The graph's ops by role and name (null when it defines none).
AudioOp* audio_find_cue(const Graph* graph, const char* name);
AudioOp* audio_find_control(const Graph* graph, const char* name);
AudioOp* audio_find_output(const Graph* graph, const char* name);
AudioOp* audio_find_send(const Graph* graph, AudioLinkKind kind, const char* name);
AudioOp* audio_find_return(const Graph* graph, AudioLinkKind kind, const char* name);

}  // namespace title
