#include "audio/cues/bank_loading.h"

#include <cstdio>
#include <vector>

#include "audio/graph/graph.h"

namespace title {

namespace {

constexpr uint32_t kReloadWaitMs = 100;

// Each table entry's name resolved into the table at its id; ids no entry names stay as they are.
// Every named id is cleared first and a name the graph lacks stores nothing, so an id with two
// names keeps the handle of whichever name the bank defines, whatever their order in the table.
void Resolve(const AudioNameEntry* names, AudioOp** table, int32_t count, const Graph* graph,
             AudioOp* (*find)(const Graph*, const char*)) {
  for (const AudioNameEntry* e = names; e->name; ++e) {
    if (e->id >= 0 && e->id < count) table[e->id] = nullptr;
  }
  for (const AudioNameEntry* e = names; e->name; ++e) {
    if (e->id < 0 || e->id >= count) continue;
    if (AudioOp* op = find(graph, e->name)) table[e->id] = op;
  }
}

void Bind(AudioLinkKind kind, AudioBankRecord* bank, const char* send_name,
          AudioBankRecord* master, const char* return_name) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !bank || !master || !bank->loaded() || !master->loaded()) return;
  AudioOp* send = audio_find_send(bank->graph, kind, send_name);
  AudioOp* return_op = audio_find_return(master->graph, kind, return_name);
  if (send && return_op) engine->link(kind, bank->instance, send, master->instance, return_op);
}

void Unbind(AudioLinkKind kind, AudioBankRecord* bank, const char* send_name) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !bank || !bank->loaded()) return;
  if (AudioOp* send = audio_find_send(bank->graph, kind, send_name)) {
    engine->unlink(kind, bank->instance, send);
  }
}

// Formats are title data with at most one integer conversion; a result too long is cut.
void Print(char* out, size_t size, const char* format, int32_t n) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(out, size, format, n);
#pragma GCC diagnostic pop
}

}  // namespace

NumberedBankNames audio_numbered_bank_names(const AudioBankNames& names, int32_t n) {
  NumberedBankNames out;
  Print(out.file, sizeof out.file, names.numbered_file_format, n);
  Print(out.send_first, sizeof out.send_first, names.numbered_send_first_format, n);
  Print(out.return_first, sizeof out.return_first, names.numbered_return_first_format, n);
  Print(out.send_second, sizeof out.send_second, names.numbered_send_second_format, n);
  Print(out.return_second, sizeof out.return_second, names.numbered_return_second_format, n);
  return out;
}

int32_t audio_bank_open(AudioBankRecord* bank, const char* file_name, const char* graph_name) {
  CueEngine* engine = audio_cue_engine();
  if (!engine) return 0;
  bank->posted.clear();  // a new instance starts from its defaults
  bank->graph = engine->load_graph(file_name, graph_name);
  if (!bank->graph) return 0;
  bank->instance = engine->create_instance(bank->graph);
  if (!bank->instance) {
    engine->release_graph(bank->graph);
    bank->graph = nullptr;
    return 0;
  }
  engine->start_instance(bank->graph, bank->instance);
  const AudioVocabulary& names = audio_vocabulary();
  Resolve(names.cues, bank->cues, kAudioCueCount, bank->graph, audio_find_cue);
  Resolve(names.controls, bank->controls, kAudioControlCount, bank->graph, audio_find_control);
  Resolve(names.outputs, bank->outputs, kAudioOutputCount, bank->graph, audio_find_output);
  return 1;
}

void audio_bank_close(AudioBankRecord* bank) {
  CueEngine* engine = audio_cue_engine();
  if (!engine || !bank->graph) return;
  if (bank->instance) engine->stop_instance(bank->graph, bank->instance);
  engine->release_graph(bank->graph);
  bank->graph = nullptr;
  bank->instance = nullptr;
  bank->posted.clear();
}

void audio_bank_bind_a(AudioBankRecord* bank, const char* send, AudioBankRecord* master,
                       const char* return_name) {
  Bind(AudioLinkKind::kFirst, bank, send, master, return_name);
}
void audio_bank_bind_b(AudioBankRecord* bank, const char* send, AudioBankRecord* master,
                       const char* return_name) {
  Bind(AudioLinkKind::kSecond, bank, send, master, return_name);
}
void audio_bank_unbind_a(AudioBankRecord* bank, const char* send) {
  Unbind(AudioLinkKind::kFirst, bank, send);
}
void audio_bank_unbind_b(AudioBankRecord* bank, const char* send) {
  Unbind(AudioLinkKind::kSecond, bank, send);
}

void audio_banks_load() {
  AudioBanks& banks = audio_banks();
  const AudioBankNames& names = *audio_vocabulary().banks;
  audio_bank_open(&banks.a, names.a_file, names.a_graph);
  audio_bank_bind_a(&banks.a, names.a_send, &banks.master, names.a_return);
  audio_bank_open(&banks.b, names.b_file, names.b_graph);
  audio_bank_bind_a(&banks.b, names.b_send_first, &banks.master, names.b_return_first);
  audio_bank_bind_b(&banks.b, names.b_send_second, &banks.master, names.b_return_second);
  CueEngine* engine = audio_cue_engine();
  for (int32_t n = 1; n <= kNumberedBankCount; ++n) {
    const NumberedBankNames bank_names = audio_numbered_bank_names(names, n);
    AudioBankRecord& bank = audio_numbered_bank(n);
    if (!audio_bank_open(&bank, bank_names.file, names.numbered_graph)) continue;
    audio_bank_bind_a(&bank, bank_names.send_first, &banks.master, bank_names.return_first);
    audio_bank_bind_b(&bank, bank_names.send_second, &banks.master, bank_names.return_second);
    // A bank opened while the game is paused starts paused, as its predecessor was.
    if (banks.paused) engine->pause_instance(bank.instance, banks.paused);
  }
}

namespace {

// Unlinks banks A, B and 1 to 6 and closes them (and the master, when asked). Every stop is
// requested before the first wait: the audio thread runs them in one pass, where one close
// after another would wait a pass (an output period, tens of ms) for each bank.
void UnloadBanks(bool with_master) {
  AudioBanks& banks = audio_banks();
  const AudioBankNames& names = *audio_vocabulary().banks;
  audio_bank_unbind_a(&banks.a, names.a_send);
  audio_bank_unbind_a(&banks.b, names.b_send_first);
  audio_bank_unbind_b(&banks.b, names.b_send_second);
  for (int32_t n = 1; n <= kNumberedBankCount; ++n) {
    const NumberedBankNames bank_names = audio_numbered_bank_names(names, n);
    audio_bank_unbind_a(&audio_numbered_bank(n), bank_names.send_first);
    audio_bank_unbind_b(&audio_numbered_bank(n), bank_names.send_second);
  }
  std::vector<AudioBankRecord*> closing{&banks.a, &banks.b};
  for (AudioBankRecord& bank : banks.numbered) closing.push_back(&bank);
  if (with_master) closing.push_back(&banks.master);
  if (CueEngine* engine = audio_cue_engine()) {
    for (AudioBankRecord* bank : closing) {
      if (bank->graph && bank->instance) engine->request_stop(bank->graph, bank->instance);
    }
  }
  for (AudioBankRecord* bank : closing) audio_bank_close(bank);
}

}  // namespace

void audio_banks_unload() { UnloadBanks(false); }

void audio_banks_close_all() { UnloadBanks(true); }

void audio_banks_reload() {
  CueEngine* engine = audio_cue_engine();
  if (!engine) return;
  audio_banks_unload();
  engine->wait_ms(kReloadWaitMs);
  engine->update();
  audio_banks_load();
}

void audio_banks_apply_pause(uint8_t paused) {
  AudioBanks& banks = audio_banks();
  if (paused == banks.paused) return;
  banks.paused = paused;
  CueEngine* engine = audio_cue_engine();
  if (!engine) return;
  for (AudioBankRecord& bank : banks.numbered) {
    if (bank.instance) engine->pause_instance(bank.instance, paused);
  }
}

}  // namespace title
