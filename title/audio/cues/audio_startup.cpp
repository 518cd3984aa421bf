#include "audio/cues/audio_startup.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "audio/base/audio_diag.h"
#include "audio/base/audio_file.h"
#include "audio/cues/audio_bank_record.h"
#include "audio/cues/audio_level_slots.h"
#include "audio/cues/audio_services.h"
#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_ids.h"
#include "audio/cues/master_reverb.h"
#include "audio/cues/memory_file_callbacks.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_output.h"
#include "audio/engine/engine_lifecycle.h"
#include "audio/engine/engine_lockstep.h"
#include "audio/engine/output_fade.h"
#include "audio/sources/resource_table.h"
#include "runtime/audio/voices.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// The level submix's upmix mode: rear channels from the front pair, their gain ridden.
constexpr uint32_t kUpmixMode = 2;
// The main voice's processing-object word: the frames of one pass (its read-out reports it).
constexpr uint32_t kMainVoiceWord = kAudioFrameSamples;
// The engine's further byte: the title's engine flag (the engine keeps it for the title).
constexpr uint8_t kEngineAuxByte = 1;
// The longest the quit waits for the output to play its fade (a few passes in a working output;
// a stalled one must not hold the quit for long).
constexpr uint32_t kQuitFadeWaitMs = 1000;

std::unique_ptr<AudioResourceTable> g_resources;
std::unique_ptr<EngineCueEngine> g_cue_engine;

// Shipped data have an audio folder; then a bank file that cannot be read is a broken install
// (the disc-error screen). Without the folder the program runs without sound content.
bool AudioFolderPresent(const char* search_path) {
  constexpr std::string_view kDevice = "game:\\";
  std::string_view path(search_path);
  if (path.substr(0, kDevice.size()) != kDevice) return false;
  std::string relative(path.substr(kDevice.size()));
  for (char& c : relative) c = c == '\\' ? '/' : c;
  std::error_code error;
  return std::filesystem::is_directory(zev::kernel::GameDataRoot() / relative, error);
}

}  // namespace

void audio_banks_startup(AudioResourceTable* resources) {
  CueEngine* engine = audio_cue_engine();
  if (!engine) return;
  const AudioBankNames& names = *audio_vocabulary().banks;
  if (resources) resources->resource_table_add_search_path(names.search_path);
  AudioBankRecord& master = audio_banks().master;
  if (!audio_bank_open(&master, names.master_file, names.master_graph)) {
    TITLE_LOG_WARN(audio_log_category(), "audio: master bank '%s' not loaded; no sound reaches the output",
                   names.master_file);
  }
  audio_banks_load();
  if (master.loaded()) {
    // An output that did not start (its thread refused) takes no send: the game runs on
    // silently, said once with the sends it refused.
    std::string refused;
    const auto note = [&](bool bound, const char* send) {
      if (!bound) refused += std::string(refused.empty() ? "" : ", ") + send;
    };
    // The game's mix: the first-kind send into the output's mono set, the optional second-kind
    // (stereo) send into its stereo set.
    if (AudioOp* send = audio_find_send(master.graph, AudioLinkKind::kFirst,
                                        names.master_output_send)) {
      note(engine->bind_output(master.instance, send), names.master_output_send);
    }
    if (AudioOp* send = audio_find_send(master.graph, AudioLinkKind::kSecond,
                                        names.master_indexed_send)) {
      note(engine->bind_output(master.instance, send), names.master_indexed_send);
    }
    // The reverb's send: indexed set 0 is played by platform voice 0, whose reverb the master's
    // twelve outputs drive.
    if (AudioOp* send = audio_find_send(master.graph, AudioLinkKind::kFirst,
                                        names.master_reverb_send)) {
      note(engine->bind_output_at(master.instance, send, kReverbVoice),
           names.master_reverb_send);
    }
    if (!refused.empty()) {
      TITLE_LOG_WARN(audio_log_category(),
                     "audio: the output refused the master bank's sends (%s); no sound reaches it",
                     refused.c_str());
    }
  }
  audio_reverb_init(&master);
}

bool audio_engine_setup() {
  const bool content = AudioFolderPresent(audio_vocabulary().banks->search_path);
  audio_files_set_required(content);
  // Registered before the start: no engine thread reads the callbacks while they change.
  audio_file_set_callbacks(audio_memory_file_callbacks());
  if (!audio_engine_startup()) return false;
  AudioEngine* engine = audio_engine_get();
  engine->engine_set_output_word(kUpmixMode);
  engine->engine_set_voice_word(kMainVoiceWord);
  engine->engine_set_aux_byte(kEngineAuxByte);
  g_resources = std::make_unique<AudioResourceTable>();
  g_resources->set_stream_service(&engine->streamer());
  g_cue_engine = std::make_unique<EngineCueEngine>(engine, g_resources.get());
  audio_cue_engine_set(g_cue_engine.get());
  if (!content) {
    TITLE_LOG_INFO(audio_log_category(),
                   "audio: the game data has no '%s' folder; the title runs without its banks",
                   audio_vocabulary().banks->search_path);
    return true;
  }
  audio_banks_startup(g_resources.get());
  return true;
}

void audio_init() {
  audio_output_fade_reset();
  audio_engine_setup();
  audio_level_slots_clear();
  audio_play_cue(kCueStartupChime);
  audio_play_cue(kCueFrontendMusic);
}

void audio_shutdown() {
  // A lockstep capture gets the passes its last frame owes even when the title stopped before
  // the frame that renders them (the stop's frame depends on the host's thread).
  audio_engine_lockstep_frame();
  // Quitting fades the output to silence before the banks stop (a lockstep capture has already
  // ended at its last frame, and no output thread would play the fade; an output whose thread
  // was refused plays nothing, which start-up has said).
  AudioEngine* engine = audio_engine_get();
  if (engine && engine->engine_output() && !zev::audio::xaudio_lockstep_requested()) {
    audio_output_fade_request();
    if (!audio_output_fade_wait(kQuitFadeWaitMs)) {
      TITLE_LOG_WARN(audio_log_category(), "audio: the output did not play the quit's fade");
    }
    TITLE_LOG_DEBUG(audio_log_category(), "Shutdown: quit fade played");
  }
  // The banks' instances and graphs are the title's: stopped and released while the engine's
  // threads still run the stops, or the engine's end would leave them behind.
  audio_banks_close_all();
  audio_cue_engine_set(nullptr);
  // It watches the engine's collection of finished instances, so it goes before the engine. No
  // engine thread reads it.
  g_cue_engine.reset();
  TITLE_LOG_DEBUG(audio_log_category(), "Shutdown: banks unloaded");
  // Joins every audio thread and frees what was released. A thread that did not end may still
  // read the sample data and the streams' files: they stay to the process's end.
  const bool joined = audio_engine_shutdown();
  if (g_resources) g_resources->set_stream_service(nullptr);
  if (!joined) {
    audio_keep_for_unjoined_threads(std::shared_ptr<void>(std::move(g_resources)));
  }
  g_resources.reset();
  audio_banks() = AudioBanks{};
}

}  // namespace title
