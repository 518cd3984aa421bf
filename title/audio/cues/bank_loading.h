// Bank loading: opening a bank file into its slot (graph, running instance, handles resolved by
// name), linking each bank's sends into the master bank's returns, unloading and reloading the
// eight loadable slots, and the numbered banks' pause. Main thread.
#pragma once

#include <cstdint>

#include "audio/cues/audio_bank_record.h"

namespace title {

// 1 when the bank is loaded and its instance started (handles resolved), else 0 (slot empty).
int32_t audio_bank_open(AudioBankRecord* bank, const char* file_name, const char* graph_name);
// Stops the instance (waiting until the stop ran), releases the graph; handles are kept.
void audio_bank_close(AudioBankRecord* bank);
// Links the bank's send of the first (a) or second (b) kind to the master's return of that kind;
// anything missing skips the link silently.
void audio_bank_bind_a(AudioBankRecord* bank, const char* send, AudioBankRecord* master,
                       const char* return_name);
void audio_bank_bind_b(AudioBankRecord* bank, const char* send, AudioBankRecord* master,
                       const char* return_name);
void audio_bank_unbind_a(AudioBankRecord* bank, const char* send);
void audio_bank_unbind_b(AudioBankRecord* bank, const char* send);

// Opens and links banks A, B and 1 to 6; newly opened numbered banks take the current pause.
void audio_banks_load();
// Unlinks and closes them; the master bank stays.
void audio_banks_unload();
// The same, and the master bank closes with them (the quit).
void audio_banks_close_all();
// Unload, let the engine finish the queued work, load.
void audio_banks_reload();

// Passes the pause state to numbered banks 1 to 6 when it differs from the last one passed.
void audio_banks_apply_pause(uint8_t paused);

// The names of numbered bank n (1..6), printed from the formats with n.
struct NumberedBankNames {
  char file[260];
  char send_first[32];
  char return_first[32];
  char send_second[32];
  char return_second[32];
};
NumberedBankNames audio_numbered_bank_names(const AudioBankNames& names, int32_t n);

}  // namespace title
