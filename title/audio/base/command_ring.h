// `EngineCommandRing`: every request of the title's threads to the audio thread travels as a
// record [code][payload bytes][stamp][payload words] through this ring. Any thread posts
// (serialised by the post lock); only the audio thread drains, under the engine lock. A record that
// does not fit is dropped: posting never blocks. The stamp is the moment of the post (steady
// clock, microseconds, modulo 2^32): a drain may take only the records stamped up to a cutoff, so
// a request starts where it falls in time rather than where the audio thread happened to wake.
//
// Records are never split: one that does not fit before the end of the buffer is written at
// word 0 behind a wrap marker (a 0 word). Payloads are host bytes (host pointers, host byte
// order), copied in whole and padded to a word.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace title {

// Command codes; 0 never starts a record (it is the wrap marker).
inline constexpr uint32_t kCommandStoreValue = 1;
inline constexpr uint32_t kCommandSetVector = 2;
inline constexpr uint32_t kCommandDeliverEvent = 3;
inline constexpr uint32_t kCommandGraph = 4;
inline constexpr uint32_t kCommandLayout = 5;

// Drops between two ring-full warnings (the first drop warns).
inline constexpr uint32_t kRingFullWarningInterval = 100;
// Compare-exchange attempts on the post lock before each yield of the time slice.
inline constexpr int kPostLockSpins = 64;

struct EngineCommandRing {
  std::unique_ptr<uint32_t[]> buffer;
  uint32_t capacity = 0;                   // words
  std::atomic<int32_t> post_lock{-1};      // -1 free, 0 held
  std::atomic<uint32_t> read_index{0};     // written only by the audio thread
  std::atomic<uint32_t> write_index{0};    // written only by the post lock's holder
  uint32_t warning_countdown = 0;          // under the post lock
  std::atomic<uint32_t> dropped_count{0};  // statistics
};

// Size in words of the largest record posted so far (any ring).
extern std::atomic<uint32_t> g_audio_largest_command_words;

// Words ahead of a record's payload: code, payload bytes, stamp.
inline constexpr uint32_t kCommandHeaderWords = 3;

// Words a record of this payload occupies.
constexpr uint32_t audio_command_words(uint32_t payload_bytes) {
  return kCommandHeaderWords + (payload_bytes + 3) / 4;
}

// The steady clock in microseconds, modulo 2^32 (wraps every 71 minutes): a post's stamp. Two
// stamps compare by their signed difference, so a wrap between them is harmless.
uint32_t audio_command_stamp_now();
// The stamp of a moment of the steady clock given in seconds since its epoch.
uint32_t audio_command_stamp_of(double steady_seconds);
// The calling thread's posts are stamped no earlier than `stamp` until the floor is cleared: the
// title stamps what a frame posts from the frame's paced start (plus an allowance for its work),
// so two cues n frames apart stand n frame periods apart whatever ran before each.
void audio_command_set_stamp_floor(uint32_t stamp);
void audio_command_clear_stamp_floor();
// Whether `stamp` lies at or before `cutoff` (within half the counter's range of it).
constexpr bool audio_command_stamp_due(uint32_t stamp, uint32_t cutoff) {
  return static_cast<int32_t>(stamp - cutoff) <= 0;
}

// Executes one record of a known code (1 to 5) on the audio thread; payload is word-aligned and
// stays valid only during the call; stamp is the record's (a cue places its start in time by it).
using CommandExecutor = void (*)(void* context, uint32_t code, const void* payload,
                                 uint32_t payload_bytes, uint32_t stamp);

// Allocates ring_bytes / 4 words (ring_bytes must be a multiple of 4 and above 0; the engine's
// parameter check enforces it). False when the buffer cannot be had.
bool engine_command_ring_init(EngineCommandRing* ring, uint32_t ring_bytes);
// 1 when the record was written, 0 when it was dropped (ring full, or never able to fit).
// Any thread. Stamped now, or with `stamp` (a caller that knows when its request belongs).
uint32_t audio_command_post(EngineCommandRing* ring, uint32_t code, uint32_t payload_bytes,
                            const void* payload);
uint32_t audio_command_post_at(EngineCommandRing* ring, uint32_t code, uint32_t payload_bytes,
                               const void* payload, uint32_t stamp);
// Executes at most one record: 1 when one was taken, 0 when the ring was empty or (with a
// cutoff) its next record is stamped after the cutoff. Codes other than 1 to 5 are reported and
// skipped. Audio thread.
uint32_t audio_command_dispatch(EngineCommandRing* ring, CommandExecutor execute, void* context,
                                const uint32_t* cutoff = nullptr);
// Executes every pending record in order; with a cutoff, up to the first stamped after it (the
// records keep their order, so a later one never overtakes it). Audio thread.
void audio_command_drain(EngineCommandRing* ring, CommandExecutor execute, void* context,
                         const uint32_t* cutoff = nullptr);

// Command payloads (host form: host pointers, host byte order).
struct StoreValuePayload {
  void* op;
  float* destination;
  float value;
};
struct SetVectorPayload {
  void* op;
  float* destination;
  float x, y, z;
};
struct DeliverEventPayload {
  void* op;
  void* inline_area;
};

}  // namespace title
