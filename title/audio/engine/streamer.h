// The streamer: long sounds played from files. It keeps a table of open streams (6144 slots) and
// of open stream files (16 requests), a queue of pending file reads (31 usable entries) and one
// worker thread that performs the reads through the engine's file layer, a batch of them per
// hand-over. Each stream owns a
// ring of whole blocks, filled ahead by the worker, and two output buffers that the players
// receive one read at a time; all stream buffers come from the 2 MB stream buffer pool.
//
// The per-tick service (`stream_service`, on the audio thread) collects a finished read and
// delivers it, processes reset and close requests, frees closed files once nothing reads them,
// and hands the next queued read to the worker while streaming is enabled. The worker and the
// audio thread meet only through three atomic counters; the worker checks its stop flag in
// every wait and is joined before any stream goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/base/audio_file.h"
#include "audio/base/stream_access.h"
#include "audio/engine/audio_thread.h"
#include "audio/engine/stream_buffer_pool.h"
#include "audio/sources/resource_table.h"

namespace title {

// Stream status flags.
inline constexpr uint16_t kStreamFlowing = 0x0001;
inline constexpr uint16_t kStreamStarted = 0x0002;
inline constexpr uint16_t kStreamEnded = 0x0004;
inline constexpr uint16_t kStreamDrained = 0x0008;
inline constexpr uint16_t kStreamUnderrun = 0x0010;
inline constexpr uint16_t kStreamShortRead = 0x0020;
inline constexpr uint16_t kStreamResetRequested = 0x0040;
inline constexpr uint16_t kStreamResetDone = 0x0080;
inline constexpr uint16_t kStreamCloseRequested = 0x0100;
inline constexpr uint16_t kStreamPrepared = 0x0200;
inline constexpr uint16_t kStreamStarved = 0x4000;

struct AudioStreamDesc {
  uint32_t max_read = 0;        // bytes per output buffer: the most one read hands out
  uint32_t block_size = 0;      // bytes
  uint32_t initial_blocks = 0;  // requested at restart
  uint32_t ring_blocks = 0;     // at least initial_blocks
  uint32_t loop_start = 0;      // file offsets of the region played
  uint32_t loop_end = 0;
  // Bytes just before loop_start that the first pass plays once (a header the loop leaves out).
  uint32_t intro_bytes = 0;
  uint8_t looping = 0;
  int32_t file_request = -1;
};

struct AudioStream {
  AudioStreamDesc desc;
  uint32_t loop_restart_offset = 0;
  uint32_t ring_read_offset = 0;
  uint32_t consumer_block = 0;
  uint32_t next_writer_block = 0;
  uint32_t writer_block = 0;
  uint16_t flags = kStreamStarved;
  uint8_t* ring = nullptr;
  int32_t slot = -1;
  uint8_t* outputs[2] = {};
  uint64_t delivered = 0;
  uint64_t consumed = 0;
  uint32_t last_requested = 0;
  uint32_t output_index = 0;
  bool read_in_flight = false;
  uint32_t seek_position = 0;  // bytes past the start where the restart after a reset begins
  // Set by a close from another thread; the service turns it into kStreamCloseRequested.
  std::atomic<bool> close_pending{false};
};

struct StreamReadRequest {
  int32_t file_request = -1;
  uint32_t bytes = 0;
  uint32_t offset = 0;
  uint8_t* destination = nullptr;
  uint8_t looping = 0;
  int32_t slot = -1;
};

struct StreamFileRequest {
  AudioFile file;
  uint8_t open = 0;
  bool closing = false;  // asked to close: deleted once no stream and no read needs it
};

class StreamObject;

// The worker: one hand-over at a time through three counters. A hand-over carries a batch of up
// to kBatch reads, done in order, so one pass per audio tick feeds 64 streams.
class StreamWorker final : public AudioThread {
 public:
  static constexpr uint32_t kStackKb = 64;
  // The worker sleeps on its wake word while no read is handed over; a wait also ends after
  // this long, so a stop nobody signals is still seen. Every hand-over and stop wakes it, so the
  // guard is long: an idle worker's wake is CPU on a busy machine (it was 10 a second).
  static constexpr uint32_t kIdleGuardMs = 1000;
  static constexpr uint32_t kBatch = 16;
  StreamWorker();
  ~StreamWorker() override;
  const char* thread_name() const override { return "audio streamer"; }

  std::atomic<uint32_t> in_progress{0};
  std::atomic<uint32_t> queued{0};
  std::atomic<uint32_t> completed{0};
  std::atomic<uint32_t> published{0};  // batches done, ever: a wait_idle sleeps on it
  struct Read {
    StreamReadRequest params;
    StreamFileRequest* file = nullptr;  // the request's file, fixed while the read is handed over
    uint8_t result = 0;
    uint32_t bytes_read = 0;
  };
  Read reads[kBatch];
  uint32_t read_count = 0;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> polls{0};
  // The longest an idle wait lasts (tests set kInfinite: then only a wake ends it).
  uint32_t idle_guard_ms = kIdleGuardMs;
  // A test hook, called on the worker's thread at the start of every pass.
  void (*pass_hook)(StreamWorker& worker) = nullptr;
  // Called by a hand-over (on the output thread) and by a stop: bumps the wake word and wakes
  // the worker, taking no lock another thread may hold.
  void wake();

 protected:
  void run(uint32_t parameter) override;

 private:
  std::atomic<uint32_t> wake_word_{0};
};

class StreamObject final : public SampleStreamService, public SampleStreamAccess {
 public:
  static constexpr int32_t kStreamSlots = 6144;
  static constexpr int32_t kFileRequests = 16;
  static constexpr uint32_t kQueueEntries = 32;  // one is always left empty
  static constexpr uint32_t kOutputBuffers = 2;

  StreamObject();
  ~StreamObject() override;
  StreamObject(const StreamObject&) = delete;
  StreamObject& operator=(const StreamObject&) = delete;

  // The worker thread.
  bool worker_start();
  // Sets the worker's stop flag and joins it; true when it ended within the time.
  bool worker_stop(uint32_t timeout_ms);
  bool running() const { return worker_.running(); }
  uint32_t scans() const { return worker_.polls.load(std::memory_order_relaxed); }

  // The per-tick service on the audio thread.
  // `may_defer` (the output thread's real-time loop): when another thread holds the streamer's
  // lock the service waits for the next frame rather than for that thread. A stepped engine
  // (lockstep, tests) serves every time, so what it renders depends on its frames alone.
  void stream_service(bool may_defer = false);
  // Services deferred because another thread held the lock.
  uint32_t deferred_services() const { return deferred_services_.load(std::memory_order_relaxed); }
  // Waits until the batch handed over is done and published for the next service to collect
  // (an offline render calls it between passes, so every read handed over in one pass arrives by
  // the next and the render repeats exactly). It sleeps until the worker publishes (kInfinite:
  // however long that takes). False when the time ran out or no worker runs.
  bool wait_idle(uint32_t timeout_ms);

  // A slot index, or -1 (reported) when the table is full or the description cannot work (a
  // size of 0, a ring smaller than the first read, an empty loop region, an intro reaching before
  // the file, an unknown request).
  int32_t stream_open(const AudioStreamDesc& desc);
  // Marks the stream for closing; the service destroys it.
  void stream_close_locked(int32_t slot);
  // Buffers from the pool: 1, or 0 (nothing kept) when they cannot be had.
  bool stream_prepare_buffers(int32_t slot);
  // Issues the first read: 1, or 0 for an empty slot or one not prepared.
  bool stream_restart(int32_t slot);
  // The next `count` bytes of the stream (silence while none are buffered), null when the stream
  // has no buffers or count passes its read size.
  const uint8_t* stream_read_block(int32_t slot, uint32_t count);
  uint16_t stream_flags(int32_t slot) const;
  uint64_t stream_position(int32_t slot) const;
  bool stream_is_started(int32_t slot) const;
  uint32_t open_streams() const { return open_streams_.load(); }
  uint32_t queued_reads() const { return (queue_write_ - queue_read_) % kQueueEntries; }
  StreamBufferPool& pool() { return *pool_; }

  // Streaming on or off: while off, queued reads wait.
  static void set_streaming_enabled(bool enabled);

  // SampleStreamService (the resource table).
  int32_t stream_request_open(const char* file_name) override;
  void stream_request_close(int32_t request) override;
  int32_t stream_open(int32_t request, uint32_t begin, uint32_t loop_begin, uint32_t end,
                      bool looping, uint32_t block_bytes) override;
  void stream_close(int32_t slot) override { stream_close_locked(slot); }
  // Whether a request id is still open (a closed one goes once nothing reads its file).
  bool request_open(int32_t request) const;

  // SampleStreamAccess (the players).
  const uint8_t* stream_fetch(int32_t stream, uint32_t bytes) override;
  const uint8_t* stream_fetch_whole(int32_t stream, uint32_t bytes) override;
  bool stream_reset_pending(int32_t stream) override;
  bool stream_has_data(int32_t stream) override;
  uint32_t stream_buffered(int32_t stream) override;
  bool stream_is_drained(int32_t stream) override;
  void stream_request_reset(int32_t stream) override;
  void stream_request_seek(int32_t stream, uint32_t bytes) override;

 private:
  AudioStream* At(int32_t slot) const;
  void IssueRead(AudioStream* stream, uint32_t blocks, uint32_t bias);
  void Deliver(AudioStream* stream, uint32_t bytes, bool ok);
  // Hands out count bytes of silence and marks the stream starved.
  const uint8_t* Silence(AudioStream* stream, uint32_t count);
  void Reset(AudioStream* stream);
  void ReleaseBuffers(AudioStream* stream);
  void Destroy(int32_t slot);
  bool RequestInUse(int32_t request) const;
  bool SlotBusy(int32_t slot) const;
  void HandOver();

  mutable std::mutex lock_;
  std::atomic<uint32_t> deferred_services_{0};
  std::unique_ptr<AudioStream> streams_[kStreamSlots];
  // One past the highest open slot (slots are taken lowest first): the per-frame service and
  // the searches stop there rather than walking every slot.
  int32_t slots_in_use_ = 0;
  std::unique_ptr<StreamFileRequest> requests_[kFileRequests];
  StreamReadRequest queue_[kQueueEntries];
  uint32_t queue_read_ = 0;
  uint32_t queue_write_ = 0;
  uint32_t refused_reads_ = 0;
  bool request_in_flight_ = false;
  StreamWorker worker_;
  std::unique_ptr<StreamBufferPool> pool_;
  std::atomic<uint32_t> open_streams_{0};
};

// Stream descriptions of the entry types: the read size a tick can ask, the first read and the
// ring in blocks.
inline constexpr uint32_t kStreamMaxRead = 4096;
inline constexpr uint32_t kStreamInitialBlocks = 2;
inline constexpr uint32_t kStreamRingBlocks = 4;

}  // namespace title
