// The title's sound vocabulary and the names of its banks: which cue, control and output ids each
// bank graph defines under which op names, and the files, graphs and link names the cue manager
// loads and binds. All of it is data: the bank sources under content/audio/banks/ must use the
// same names.
#pragma once

#include <cstdint>

namespace title {

// One name of an id; a table ends at the first entry whose name is null. An id may carry several
// names, and a table need not name every id.
struct AudioNameEntry {
  int32_t id;
  const char* name;
};

constexpr int32_t kAudioCueCount = 113;     // cue ids 0..112
constexpr int32_t kAudioControlCount = 23;  // control ids 0..22
// The control audio_play_cue_at sets before its cue: "event_x", where the sound happens.
constexpr int32_t kAudioControlEventX = 22;
constexpr int32_t kAudioOutputCount = 13;   // output ids 0..12

extern const AudioNameEntry kAudioCueNames[];
extern const AudioNameEntry kAudioControlNames[];
extern const AudioNameEntry kAudioOutputNames[];

// File names are console paths ("game:\\..."), served from the game data folder.
struct AudioBankNames {
  const char* search_path;   // handed to the resource table at start-up (sample data sets)
  const char* master_file;
  const char* master_graph;
  const char* master_output_send;  // first-kind send bound to the engine's one-channel port
  const char* master_indexed_send; // second-kind send bound to indexed port 0 (may be absent)
  const char* a_file;
  const char* a_graph;
  const char* a_send;
  const char* a_return;  // the master's first-kind return for bank A
  const char* b_file;
  const char* b_graph;
  const char* b_send_first;
  const char* b_return_first;
  const char* b_send_second;
  const char* b_return_second;
  // Numbered banks 1..6: one graph name; each format takes the bank number as its one %d
  // argument (the second-kind send format is the same text as b_send_second).
  const char* numbered_graph;
  const char* numbered_file_format;
  const char* numbered_send_first_format;
  const char* numbered_return_first_format;
  const char* numbered_send_second_format;
  const char* numbered_return_second_format;
  // First-kind send of the master bound to indexed port 0, the voice that carries the reverb
  // (may be absent: then the reverb hears nothing).
  const char* master_reverb_send;
};

extern const AudioBankNames kAudioBankNames;

}  // namespace title
