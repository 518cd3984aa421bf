/*
 * Owns the one set of bank slots and the pointer to the name tables in use, and looks up a graph's
 * ops by name. Cues, controls and outputs are searched by op kind; sends and returns by the audio
 * format that stands for their link kind.
 */
#include "audio/cues/audio_bank_record.h"

#include "audio/graph/graph.h"

namespace title {

namespace {

AudioBanks g_banks;
constexpr AudioVocabulary kTitleVocabulary{kAudioCueNames, kAudioControlNames, kAudioOutputNames,
                                           &kAudioBankNames};
const AudioVocabulary* g_vocabulary = &kTitleVocabulary;

// The audio formats of the link kinds' ports: one channel, two channels.
uint32_t FormatOf(AudioLinkKind kind) { return kind == AudioLinkKind::kFirst ? 0x800 : 0x1000; }

}  // namespace

AudioBanks& audio_banks() { return g_banks; }

const AudioVocabulary& audio_vocabulary() { return *g_vocabulary; }
// Only the pointer is kept, so the caller's vocabulary must outlive its use. Ops already stored in
// the slots are not looked up again.
void audio_vocabulary_set(const AudioVocabulary* vocabulary) {
  g_vocabulary = vocabulary ? vocabulary : &kTitleVocabulary;
}

AudioOp* audio_find_cue(const Graph* graph, const char* name) {
  return graph->graph_find_kind_4(name);
}
AudioOp* audio_find_control(const Graph* graph, const char* name) {
  return graph->graph_find_kind_1(name);
}
AudioOp* audio_find_output(const Graph* graph, const char* name) {
  return graph->graph_find_kind_2(name);
}
AudioOp* audio_find_send(const Graph* graph, AudioLinkKind kind, const char* name) {
  return graph->graph_find_audio_send(FormatOf(kind), name);
}
AudioOp* audio_find_return(const Graph* graph, AudioLinkKind kind, const char* name) {
  return graph->graph_find_audio_return(FormatOf(kind), name);
}

}  // namespace title
