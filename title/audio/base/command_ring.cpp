/*
 * Carries records from posting threads to the one thread that dispatches them, through a circular
 * buffer of 32-bit words. A post takes its stamp, then the post lock, picks a place, writes the
 * record and publishes it by moving the write index. Dispatch reads that index, hands the payload
 * to the executor in place and moves the read index, which gives the space back. The lock orders
 * posters only against each other; poster and reader meet only through the acquire and release
 * pairs on the two indices.
 */
#include "audio/base/command_ring.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "audio/base/audio_diag.h"

namespace title {

std::atomic<uint32_t> g_audio_largest_command_words{0};

namespace {

void TakePostLock(EngineCommandRing* ring) {
  for (;;) {
    for (int i = 0; i < kPostLockSpins; ++i) {
      // A failed exchange overwrites expected with the value it found, so it must be -1 again
      // before each attempt. The acquire pairs with the release in ReleasePostLock, which lets the
      // new holder see the last one's write index and warning countdown.
      int32_t expected = -1;
      if (ring->post_lock.compare_exchange_weak(expected, 0, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
        return;
      }
    }
    std::this_thread::yield();
  }
}

void ReleasePostLock(EngineCommandRing* ring) { ring->post_lock.store(-1, std::memory_order_release); }

// The calling thread's stamp floor (audio_command_set_stamp_floor).
thread_local bool stamp_floor_set = false;
thread_local uint32_t stamp_floor = 0;

}  // namespace

// The indices are stored relaxed, so this must finish before any other thread can reach the ring.
bool engine_command_ring_init(EngineCommandRing* ring, uint32_t ring_bytes) {
  const uint32_t words = ring_bytes / 4;
  ring->buffer.reset(words ? new (std::nothrow) uint32_t[words] : nullptr);
  ring->capacity = ring->buffer ? words : 0;
  ring->read_index.store(0, std::memory_order_relaxed);
  ring->write_index.store(0, std::memory_order_relaxed);
  ring->warning_countdown = 0;
  return ring->capacity != 0;
}

uint32_t audio_command_stamp_now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

uint32_t audio_command_stamp_of(double steady_seconds) {
  // The cast goes through 64 bits because a double too large for uint32_t has no defined direct
  // conversion. 5000 s is 5,000,000,000 microseconds, which wraps to 705,032,704.
  return static_cast<uint32_t>(static_cast<int64_t>(steady_seconds * 1.0e6));
}

void audio_command_set_stamp_floor(uint32_t stamp) {
  stamp_floor = stamp;
  stamp_floor_set = true;
}

void audio_command_clear_stamp_floor() { stamp_floor_set = false; }

uint32_t audio_command_post(EngineCommandRing* ring, uint32_t code, uint32_t payload_bytes,
                            const void* payload) {
  uint32_t stamp = audio_command_stamp_now();
  // The floor counts only while it is later than now: floor 1000 at time 900 gives 1000, at time
  // 1200 it gives 1200.
  if (stamp_floor_set && !audio_command_stamp_due(stamp_floor, stamp)) stamp = stamp_floor;
  return audio_command_post_at(ring, code, payload_bytes, payload, stamp);
}

uint32_t audio_command_post_at(EngineCommandRing* ring, uint32_t code, uint32_t payload_bytes,
                               const void* payload, uint32_t stamp) {
  AUDIO_ASSERT(ring->buffer && ring->capacity, "command ring not set up");
  if (!ring->buffer || ring->capacity == 0) return 0;
  AUDIO_ASSERT(payload_bytes == 0 || payload != nullptr, "command ring: payload bytes without data");
  const uint32_t need = audio_command_words(payload_bytes);
  uint32_t largest = g_audio_largest_command_words.load(std::memory_order_relaxed);
  // A failed exchange reloads largest, so the loop ends once another poster has stored a size at
  // least as big. This runs before the fit is known, so dropped records count too.
  while (need > largest &&
         !g_audio_largest_command_words.compare_exchange_weak(largest, need,
                                                              std::memory_order_relaxed)) {
  }

  TakePostLock(ring);
  // Acquire pairs with the release at the end of dispatch: the reader is done with the words below
  // this index before they are overwritten.
  const uint32_t r = ring->read_index.load(std::memory_order_acquire);
  const uint32_t w = ring->write_index.load(std::memory_order_relaxed);
  uint32_t* words = ring->buffer.get();
  // The strict comparisons keep one word free in front of the reader, so a full ring never
  // looks empty.
  bool fits = false;
  uint32_t at = w;
  if (r > w) {
    fits = need < r - w;
  } else if (need <= ring->capacity - w) {
    // A record may end exactly at the capacity, leaving the write index equal to it; the next post
    // then wraps without a marker and dispatch turns that index into 0.
    fits = true;
  } else {
    // With capacity 100, w 96 and r 20, a 5-word record does not fit in the last 4 words: the
    // marker goes to word 96, the record to words 0 to 4, and the write index becomes 5.
    if (w != ring->capacity) words[w] = 0;  // wrap marker; harmless when the post is dropped
    at = 0;
    fits = need < r;
  }
  if (fits) {
    words[at] = code;
    words[at + 1] = payload_bytes;
    words[at + 2] = stamp;
    if (payload_bytes) std::memcpy(words + at + kCommandHeaderWords, payload, payload_bytes);
    // This must follow the record's words: the release makes them visible to a dispatch that
    // acquires the new index.
    ring->write_index.store(at + need, std::memory_order_release);
    ReleasePostLock(ring);
    return 1;
  }
  // The first drop sets the countdown to 100 and leaves it at 99, so the next 99 drops are silent
  // and the 101st warns. The printing waits until the lock is released, so it holds up no other
  // poster.
  const bool warn = ring->warning_countdown == 0;
  if (warn) ring->warning_countdown = kRingFullWarningInterval;
  ring->warning_countdown--;
  ring->dropped_count.fetch_add(1, std::memory_order_relaxed);
  ReleasePostLock(ring);
  if (warn) {
    audio_debug_printf("audio command ring full: record of %u words dropped (capacity %u)", need,
                       ring->capacity);
  }
  return 0;
}

uint32_t audio_command_dispatch(EngineCommandRing* ring, CommandExecutor execute, void* context,
                                const uint32_t* cutoff) {
  AUDIO_ASSERT(ring->buffer && ring->capacity, "command ring not set up");
  if (!ring->buffer || ring->capacity == 0) return 0;
  uint32_t r = ring->read_index.load(std::memory_order_relaxed);
  const uint32_t w = ring->write_index.load(std::memory_order_acquire);
  if (r == w) return 0;
  const uint32_t* words = ring->buffer.get();
  // The capacity test comes first because words[capacity] lies outside the buffer. Only the local
  // r moves here, so a return at the cutoff leaves the record, and the wrap, for the next call.
  if (r == ring->capacity || words[r] == 0) r = 0;
  const uint32_t code = words[r];
  const uint32_t payload_bytes = words[r + 1];
  const uint32_t stamp = words[r + 2];
  if (cutoff && !audio_command_stamp_due(stamp, *cutoff)) return 0;
  const uint32_t need = audio_command_words(payload_bytes);
  // A record always lies whole inside the ring (the poster wraps before it); a length word
  // that says otherwise is a torn or overwritten record.
  AUDIO_ASSERT(r + need <= ring->capacity, "command ring: a record runs past the ring's end");
  if (code >= kCommandStoreValue && code <= kCommandLayout) {
    execute(context, code, words + r + kCommandHeaderWords, payload_bytes, stamp);
  } else {
    audio_error_printf("audio command ring: unknown code %u skipped (payload %p, %u bytes)", code,
                       static_cast<const void*>(words + r + kCommandHeaderWords), payload_bytes);
  }
  // Published after the payload was read: from here on a poster may overwrite the record.
  ring->read_index.store(r + need, std::memory_order_release);
  return 1;
}

void audio_command_drain(EngineCommandRing* ring, CommandExecutor execute, void* context,
                         const uint32_t* cutoff) {
  AUDIO_ASSERT(ring->buffer && ring->capacity, "command ring not set up");
  // Each pass reloads the write index, so records posted during the drain are taken as well.
  while (audio_command_dispatch(ring, execute, context, cutoff)) {
  }
}

}  // namespace title
