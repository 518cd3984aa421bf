#include "audio/engine/streamer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "audio/base/audio_diag.h"
#include "audio/base/sample_globals.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"

namespace title {

namespace {

std::atomic<bool> g_streaming_enabled{true};

uint32_t RingBytes(const AudioStream& s) { return s.desc.block_size * s.desc.ring_blocks; }

// The file offset of the next byte to deliver: the intro once, then the loop region over and over.
uint32_t FilePosition(const AudioStream& s) {
  const uint64_t intro = s.desc.intro_bytes;
  if (s.delivered < intro) {
    return s.desc.loop_start - s.desc.intro_bytes + static_cast<uint32_t>(s.delivered);
  }
  const uint32_t loop_length = s.desc.loop_end - s.desc.loop_start;
  return s.desc.loop_start + static_cast<uint32_t>((s.delivered - intro) % loop_length);
}

// Whether the bytes delivered so far end exactly at the loop region's end.
bool AtRegionEnd(const AudioStream& s) {
  const uint64_t intro = s.desc.intro_bytes;
  const uint32_t loop_length = s.desc.loop_end - s.desc.loop_start;
  return s.delivered > intro && (s.delivered - intro) % loop_length == 0;
}

}  // namespace

void StreamObject::set_streaming_enabled(bool enabled) { g_streaming_enabled = enabled; }

// Unpinned: bound to one core it would wait behind whatever holds that core, and the engine's
// stop joins it.
StreamWorker::StreamWorker() : AudioThread(kStackKb, 0, kAudioThreadUnpinned) {}

StreamWorker::~StreamWorker() {
  stop = true;
  wake();
  audio_thread_join(zev::kernel::kInfinite);
}

void StreamWorker::wake() {
  wake_word_.fetch_add(1, std::memory_order_acq_rel);
  zev::kernel::WakeByAddressAll(&wake_word_);
}

void StreamWorker::run(uint32_t) {
  for (;;) {
    if (pass_hook) pass_hook(*this);
    // The wake word is read before the stop flag: a stop and its wake that land after this
    // reading are seen by the test below or end the wait at once. Read the other way round, a
    // pair landing between the two would be missed and the worker would sleep its whole guard.
    const uint32_t seen = wake_word_.load(std::memory_order_acquire);
    if (stop.load(std::memory_order_acquire)) return;
    polls.fetch_add(1, std::memory_order_relaxed);
    if (queued.load(std::memory_order_acquire) == 0 ||
        completed.load(std::memory_order_acquire) > 0) {
      // Asleep until the audio thread hands a batch over (or the stop): no read, no spinning.
      zev::kernel::WaitOnAddress(&wake_word_, seen, idle_guard_ms);
      continue;
    }
    in_progress.fetch_add(1, std::memory_order_acq_rel);
    queued.fetch_sub(1, std::memory_order_acq_rel);
    for (uint32_t i = 0; i < read_count; ++i) {
      Read& read = reads[i];
      AudioFile* file = &read.file->file;
      audio_file_lock(file);
      uint32_t got = 0;
      const bool sought = audio_file_seek(file, read.params.offset, 0) != 0;
      if (sought) audio_file_read(file, read.params.destination, read.params.bytes, &got);
      audio_file_unlock(file);
      read.bytes_read = got;
      read.result = sought && got != 0 ? 1 : 0;
    }
    in_progress.fetch_sub(1, std::memory_order_acq_rel);
    completed.fetch_add(1, std::memory_order_acq_rel);
    published.fetch_add(1, std::memory_order_acq_rel);
    zev::kernel::WakeByAddressAll(&published);
  }
}

StreamObject::StreamObject() : pool_(std::make_unique<StreamBufferPool>()) {}

StreamObject::~StreamObject() {
  // The worker goes first: nothing may write into a ring that is about to be freed.
  worker_stop(zev::kernel::kInfinite);
  if (sample_stream_access() == this) sample_stream_access_set(nullptr);
  for (int32_t i = 0; i < kStreamSlots; ++i) {
    if (streams_[i]) Destroy(i);
  }
  for (auto& request : requests_) {
    if (request) audio_file_close(&request->file);
  }
  // Every stream has given its buffers back and the worker is joined: the pool's life ends here.
  pool_->stream_pool_release();
}

bool StreamObject::worker_start() {
  worker_.stop = false;
  return worker_.audio_thread_start(0);
}

bool StreamObject::worker_stop(uint32_t timeout_ms) {
  worker_.stop = true;
  worker_.wake();
  return worker_.audio_thread_join(timeout_ms);
}

bool StreamObject::wait_idle(uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Done means published: the next service then collects exactly the batch handed over. The
    // worker's busy counters fall to zero a moment before it publishes the batch as completed.
    const uint32_t seen = worker_.published.load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!request_in_flight_ || worker_.completed.load(std::memory_order_acquire) > 0) {
        return true;
      }
    }
    if (!worker_.running()) return false;
    uint32_t wait_ms = zev::kernel::kInfinite;
    if (timeout_ms != zev::kernel::kInfinite) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      wait_ms = static_cast<uint32_t>(left);
    }
    zev::kernel::WaitOnAddress(&worker_.published, seen, wait_ms);
  }
}

AudioStream* StreamObject::At(int32_t slot) const {
  return slot >= 0 && slot < kStreamSlots ? streams_[slot].get() : nullptr;
}

int32_t StreamObject::stream_request_open(const char* file_name) {
  // The file is opened before the lock is taken: the output thread's service must never wait
  // behind a file system.
  auto request = std::make_unique<StreamFileRequest>();
  request->open = static_cast<uint8_t>(audio_file_open(&request->file, file_name, false));
  if (!request->open) {
    audio_file_close(&request->file);
    audio_error_printf("streamer: %s cannot be opened", file_name);
    return -1;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int32_t id = 0; id < kFileRequests; ++id) {
      if (requests_[id]) continue;
      requests_[id] = std::move(request);
      return id;
    }
  }
  audio_file_close(&request->file);
  AUDIO_ASSERT(false, "streamer: all 16 file requests are in use");
  return -1;
}

void StreamObject::stream_request_close(int32_t request) {
  std::lock_guard<std::mutex> hold(lock_);
  if (request >= 0 && request < kFileRequests && requests_[request]) {
    requests_[request]->closing = true;  // the service closes it once nothing reads it
  }
}

bool StreamObject::request_open(int32_t request) const {
  std::lock_guard<std::mutex> hold(lock_);
  return request >= 0 && request < kFileRequests && requests_[request] != nullptr;
}

int32_t StreamObject::stream_open(const AudioStreamDesc& desc) {
  const char* fault = nullptr;
  if (desc.block_size == 0 || desc.ring_blocks == 0 || desc.max_read == 0) {
    fault = "a size of 0";
  } else if (desc.ring_blocks < desc.initial_blocks || desc.initial_blocks == 0) {
    fault = "a ring smaller than its first read";
  } else if (desc.loop_end <= desc.loop_start) {
    fault = "an empty region";
  } else if (desc.intro_bytes > desc.loop_start) {
    fault = "an intro reaching before the file";
  } else if (uint64_t{desc.block_size} * desc.ring_blocks > StreamBufferPool::kArenaBytes) {
    fault = "a ring larger than the pool";
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (!fault && (desc.file_request < 0 || desc.file_request >= kFileRequests ||
                 !requests_[desc.file_request] || requests_[desc.file_request]->closing)) {
    fault = "no open file request";
  }
  if (fault) {
    audio_error_printf("streamer: a stream refused at open: %s", fault);
    return -1;
  }
  for (int32_t slot = 0; slot < kStreamSlots; ++slot) {
    if (streams_[slot]) continue;
    auto stream = std::make_unique<AudioStream>();
    stream->desc = desc;
    stream->slot = slot;
    streams_[slot] = std::move(stream);
    slots_in_use_ = std::max(slots_in_use_, slot + 1);
    open_streams_.fetch_add(1);
    return slot;
  }
  AUDIO_FATAL("streamer: all %d stream slots are in use", kStreamSlots);
  return -1;
}

int32_t StreamObject::stream_open(int32_t request, uint32_t begin, uint32_t loop_begin,
                                  uint32_t end, bool looping, uint32_t block_bytes) {
  if (loop_begin < begin) {
    audio_error_printf("streamer: a stream refused at open: a loop starting before the stream");
    return -1;
  }
  AudioStreamDesc desc;
  desc.max_read = kStreamMaxRead;
  desc.block_size = block_bytes;
  desc.initial_blocks = kStreamInitialBlocks;
  desc.ring_blocks = kStreamRingBlocks;
  desc.loop_start = loop_begin;
  desc.loop_end = end;
  desc.intro_bytes = loop_begin - begin;
  desc.looping = looping ? 1 : 0;
  desc.file_request = request;
  return stream_open(desc);
}

void StreamObject::stream_close_locked(int32_t slot) {
  std::lock_guard<std::mutex> hold(lock_);
  if (AudioStream* s = At(slot)) s->close_pending.store(true, std::memory_order_release);
}

void StreamObject::ReleaseBuffers(AudioStream* s) {
  if (s->ring) pool_->stream_pool_free(s->ring, RingBytes(*s));
  for (uint8_t*& out : s->outputs) {
    if (out) pool_->stream_pool_free(out, s->desc.max_read);
    out = nullptr;
  }
  s->ring = nullptr;
  s->flags = static_cast<uint16_t>((s->flags & ~(kStreamPrepared | kStreamStarved)) | kStreamStarved);
}

bool StreamObject::stream_prepare_buffers(int32_t slot) {
  AudioStream* s = At(slot);
  if (!s || s->ring || (s->flags & (kStreamResetRequested | kStreamCloseRequested))) return false;
  s->ring = pool_->stream_pool_alloc(RingBytes(*s));
  for (uint8_t*& out : s->outputs) out = s->ring ? pool_->stream_pool_alloc(s->desc.max_read) : nullptr;
  if (!s->ring || !s->outputs[0] || !s->outputs[1]) {
    AUDIO_ASSERT(false, "streamer: no stream buffers");
    ReleaseBuffers(s);
    return false;
  }
  s->flags |= kStreamPrepared;
  return true;
}

void StreamObject::IssueRead(AudioStream* s, uint32_t blocks, uint32_t bias) {
  if (s->flags & (kStreamResetRequested | kStreamCloseRequested)) return;
  if (!s->ring) return;
  const uint32_t ring = RingBytes(*s);
  const uint32_t write_offset = static_cast<uint32_t>(s->delivered % ring);
  uint32_t size = blocks * s->desc.block_size;
  if (const uint32_t part = static_cast<uint32_t>(s->delivered % s->desc.block_size)) size -= part;
  const uint32_t position = FilePosition(*s);
  if (size >= s->desc.loop_end - position) size = s->desc.loop_end - position;
  if (size > ring - (s->delivered - s->consumed)) return;  // full: the consumer asks again
  StreamReadRequest request;
  request.file_request = s->desc.file_request;
  request.bytes = size;
  request.offset = bias + position;
  request.destination = s->ring + write_offset;
  request.looping = s->desc.looping;
  request.slot = s->slot;
  if ((queue_write_ + 1) % kQueueEntries == queue_read_) {
    // Nothing queued and nothing in flight: the next block read asks again.
    if (refused_reads_++ % 100 == 0) {
      audio_error_printf("streamer: the read queue is full (stream %d waits; %u refused)",
                         s->slot, refused_reads_);
    }
    return;
  }
  queue_[queue_write_] = request;
  queue_write_ = (queue_write_ + 1) % kQueueEntries;
  s->last_requested = size;
  s->read_in_flight = true;
  s->next_writer_block = static_cast<uint32_t>(((s->delivered + size) % ring) / s->desc.block_size);
}

bool StreamObject::stream_restart(int32_t slot) {
  AudioStream* s = At(slot);
  if (!s || !(s->flags & kStreamPrepared) ||
      (s->flags & (kStreamResetRequested | kStreamCloseRequested))) {
    return false;
  }
  IssueRead(s, s->desc.initial_blocks, 0);
  s->flags = static_cast<uint16_t>((s->flags & 0xFF71) | kStreamStarted);
  return true;
}

void StreamObject::Deliver(AudioStream* s, uint32_t bytes, bool ok) {
  if ((s->flags & (kStreamResetRequested | kStreamCloseRequested)) || !ok) {
    // A failed read completes too: the stream may ask again, nothing waits for it forever.
    s->read_in_flight = false;
    if (!ok) s->flags |= kStreamShortRead;
    return;
  }
  const uint32_t ring = RingBytes(*s);
  s->delivered += bytes;
  s->writer_block = static_cast<uint32_t>((s->delivered % ring) / s->desc.block_size);
  if (s->flags & kStreamStarted) s->flags = static_cast<uint16_t>((s->flags & ~kStreamStarted) | kStreamFlowing);
  s->flags &= static_cast<uint16_t>(~kStreamStarved);
  uint32_t bias = 0;
  if (!AtRegionEnd(*s)) {
    if (bytes < s->last_requested) s->flags |= kStreamShortRead;
  } else if (s->desc.looping) {
    bias = s->loop_restart_offset;
  } else {
    s->flags |= kStreamEnded;
    s->read_in_flight = false;
  }
  if (!s->read_in_flight) return;
  s->read_in_flight = false;
  IssueRead(s, 1, bias);  // issues nothing while the ring is full; the consumer asks again
}

const uint8_t* StreamObject::stream_read_block(int32_t slot, uint32_t count) {
  AudioStream* s = At(slot);
  if (!s || !(s->flags & kStreamPrepared) || count > s->desc.max_read) return nullptr;
  uint8_t* out = s->outputs[s->output_index];
  auto silence = [&]() { return Silence(s, count); };
  if (s->flags & (kStreamResetRequested | kStreamCloseRequested)) return silence();
  if (s->flags & kStreamStarted) {
    // The first read was refused (a full queue) or failed: ask again.
    if (!s->read_in_flight) IssueRead(s, s->desc.initial_blocks, 0);
    return silence();
  }
  const uint32_t ring = RingBytes(*s);
  const uint64_t buffered = s->delivered - s->consumed;
  uint32_t available = count;
  if (buffered == 0) {
    if (s->flags & kStreamEnded) {
      s->flags |= kStreamDrained;
    } else if (!s->read_in_flight) {
      IssueRead(s, 1, 0);  // a failed or refused read is asked again
    }
    return silence();
  }
  if (buffered < count) {
    available = static_cast<uint32_t>(buffered);
    if (!(s->flags & kStreamEnded)) s->flags |= kStreamUnderrun;
  }
  s->flags &= static_cast<uint16_t>(~kStreamStarved);
  const uint32_t first = std::min(available, ring - s->ring_read_offset);
  std::memcpy(out, s->ring + s->ring_read_offset, first);
  std::memcpy(out + first, s->ring, available - first);
  if (available < count) std::memset(out + available, 0, count - available);
  s->consumed += available;
  s->ring_read_offset = (s->ring_read_offset + available) % ring;
  const uint32_t block = s->ring_read_offset / s->desc.block_size;
  if (block != s->consumer_block && !s->read_in_flight &&
      !(s->flags & (kStreamDrained | kStreamEnded))) {
    s->consumer_block = block;
    IssueRead(s, 1, 0);
  }
  s->consumer_block = block;
  s->output_index = (s->output_index + 1) % kOutputBuffers;
  return out;
}

const uint8_t* StreamObject::Silence(AudioStream* s, uint32_t count) {
  uint8_t* out = s->outputs[s->output_index];
  std::memset(out, 0, count);
  s->flags |= kStreamStarved;
  s->output_index = (s->output_index + 1) % kOutputBuffers;
  return out;
}

void StreamObject::Reset(AudioStream* s) {
  s->ring_read_offset = 0;
  s->consumer_block = s->next_writer_block = s->writer_block = 0;
  s->delivered = s->consumed = 0;
  s->last_requested = 0;
  s->output_index = 0;
  s->read_in_flight = false;
  if (s->ring) ReleaseBuffers(s);
  // A seek: the restart reads on from the chosen byte, as if the bytes before it had been
  // delivered and consumed (the ring's places follow from the count).
  if (s->seek_position != 0) {
    s->delivered = s->consumed = s->seek_position;
    s->ring_read_offset = static_cast<uint32_t>(s->delivered % RingBytes(*s));
    s->consumer_block = s->next_writer_block = s->writer_block =
        s->ring_read_offset / s->desc.block_size;
    s->seek_position = 0;
  }
  // Started goes too: a stream reset before its first delivery must be restarted again.
  s->flags = static_cast<uint16_t>(
      (s->flags & ~(kStreamResetRequested | kStreamFlowing | kStreamStarted)) | kStreamStarved |
      kStreamResetDone);
}

void StreamObject::Destroy(int32_t slot) {
  AudioStream* s = streams_[slot].get();
  // Its queued reads go with it, so they hold its file open no longer.
  for (uint32_t i = queue_read_; i != queue_write_; i = (i + 1) % kQueueEntries) {
    if (queue_[i].slot == slot) queue_[i] = StreamReadRequest{};
  }
  ReleaseBuffers(s);
  streams_[slot].reset();
  while (slots_in_use_ > 0 && !streams_[slots_in_use_ - 1]) --slots_in_use_;
  open_streams_.fetch_sub(1);
}

bool StreamObject::RequestInUse(int32_t request) const {
  for (int32_t slot = 0; slot < slots_in_use_; ++slot) {
    const AudioStream* s = streams_[slot].get();
    if (s && s->desc.file_request == request) return true;
  }
  for (uint32_t i = 0; request_in_flight_ && i < worker_.read_count; ++i) {
    if (worker_.reads[i].params.file_request == request) return true;
  }
  for (uint32_t i = queue_read_; i != queue_write_; i = (i + 1) % kQueueEntries) {
    if (queue_[i].file_request == request) return true;
  }
  return false;
}

void StreamObject::HandOver() {
  worker_.read_count = 0;
  while (queue_read_ != queue_write_ && worker_.read_count < StreamWorker::kBatch) {
    const StreamReadRequest request = queue_[queue_read_];
    queue_read_ = (queue_read_ + 1) % kQueueEntries;
    AudioStream* s = At(request.slot);
    // A read of a stream being reset or closed is dropped here, never handed to the worker.
    if (!s || (s->flags & (kStreamResetRequested | kStreamCloseRequested))) {
      if (s) s->read_in_flight = false;
      continue;
    }
    StreamWorker::Read& read = worker_.reads[worker_.read_count++];
    read.params = request;
    read.file = requests_[request.file_request].get();
    read.result = 0;
    read.bytes_read = 0;
  }
  if (worker_.read_count == 0) return;
  request_in_flight_ = true;
  worker_.queued.fetch_add(1, std::memory_order_acq_rel);
  worker_.wake();
}

bool StreamObject::SlotBusy(int32_t slot) const {
  for (uint32_t i = 0; request_in_flight_ && i < worker_.read_count; ++i) {
    if (worker_.reads[i].params.slot == slot) return true;
  }
  return false;
}

void StreamObject::stream_service(bool may_defer) {
  std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
  if (!may_defer) {
    hold.lock();
  } else if (!hold.try_lock()) {
    deferred_services_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (request_in_flight_ && worker_.completed.load(std::memory_order_acquire) == 1) {
    worker_.completed.fetch_sub(1, std::memory_order_acq_rel);
    request_in_flight_ = false;
    for (uint32_t i = 0; i < worker_.read_count; ++i) {
      const StreamWorker::Read& read = worker_.reads[i];
      AUDIO_ASSERT(read.result == 1, "streamer: a read failed");
      if (AudioStream* s = At(read.params.slot)) Deliver(s, read.bytes_read, read.result == 1);
    }
    worker_.read_count = 0;
  }
  for (int32_t slot = 0; slot < slots_in_use_; ++slot) {
    AudioStream* s = streams_[slot].get();
    if (!s) continue;
    if (s->close_pending.load(std::memory_order_acquire)) s->flags |= kStreamCloseRequested;
    // A stream whose read the worker holds keeps its ring until the read is collected.
    const bool busy = SlotBusy(slot);
    if ((s->flags & kStreamCloseRequested) && !busy) {
      Destroy(slot);
    } else if ((s->flags & kStreamResetRequested) && !busy) {
      Reset(s);
    }
  }
  for (int32_t id = 0; id < kFileRequests; ++id) {
    if (requests_[id] && requests_[id]->closing && !RequestInUse(id)) {
      audio_file_close(&requests_[id]->file);
      requests_[id].reset();
    }
  }
  if (!request_in_flight_ && g_streaming_enabled.load(std::memory_order_relaxed) &&
      streaming_enabled() &&
      worker_.in_progress.load() == 0 && worker_.queued.load() == 0) {
    HandOver();
  }
}

uint16_t StreamObject::stream_flags(int32_t slot) const {
  const AudioStream* s = At(slot);
  return s ? s->flags : 0;
}

uint64_t StreamObject::stream_position(int32_t slot) const {
  const AudioStream* s = At(slot);
  return s ? s->delivered : 0;
}

bool StreamObject::stream_is_started(int32_t slot) const {
  return (stream_flags(slot) & kStreamStarted) != 0;
}

const uint8_t* StreamObject::stream_fetch(int32_t stream, uint32_t bytes) {
  AudioStream* s = At(stream);
  if (!s) return nullptr;
  if (!(s->flags & kStreamResetRequested)) {
    if (!(s->flags & kStreamPrepared)) {
      AUDIO_ASSERT(stream_prepare_buffers(stream), "streamer: a stream could not be prepared");
    }
    if (!(s->flags & (kStreamFlowing | kStreamStarted))) {
      AUDIO_ASSERT(stream_restart(stream), "streamer: a stream could not be restarted");
    }
  }
  return stream_read_block(stream, bytes);
}

uint32_t StreamObject::stream_buffered(int32_t stream) {
  AudioStream* s = At(stream);
  if (!s || (s->flags & (kStreamResetRequested | kStreamCloseRequested))) return 0;
  if (!(s->flags & kStreamPrepared) && !stream_prepare_buffers(stream)) return 0;
  if (!(s->flags & (kStreamFlowing | kStreamStarted)) && !stream_restart(stream)) return 0;
  if (s->flags & kStreamStarted) {
    // The first read has not come in; one refused or failed is asked again, as a fetch does.
    if (!s->read_in_flight) IssueRead(s, s->desc.initial_blocks, 0);
    return 0;
  }
  const uint64_t buffered = s->delivered - s->consumed;
  return buffered > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(buffered);
}

const uint8_t* StreamObject::stream_fetch_whole(int32_t stream, uint32_t bytes) {
  AudioStream* s = At(stream);
  if (s && (s->flags & kStreamFlowing) && !(s->flags & (kStreamEnded | kStreamResetRequested)) &&
      s->delivered > s->consumed && s->delivered - s->consumed < bytes &&
      (s->flags & kStreamPrepared) && bytes <= s->desc.max_read) {
    // Some of the bytes only: wait for the rest rather than hand out a split record. A read
    // refused earlier (a full queue) is asked again here, since nothing is consumed.
    if (!s->read_in_flight) IssueRead(s, 1, 0);
    return Silence(s, bytes);
  }
  return stream_fetch(stream, bytes);
}

bool StreamObject::stream_reset_pending(int32_t stream) {
  return (stream_flags(stream) & kStreamResetRequested) != 0;
}

bool StreamObject::stream_has_data(int32_t stream) {
  const AudioStream* s = At(stream);
  return s && !(s->flags & kStreamStarved);
}

bool StreamObject::stream_is_drained(int32_t stream) {
  return (stream_flags(stream) & kStreamDrained) != 0;
}

void StreamObject::stream_request_reset(int32_t stream) {
  if (AudioStream* s = At(stream)) {
    s->seek_position = 0;
    s->flags |= kStreamResetRequested;
  }
}

void StreamObject::stream_request_seek(int32_t stream, uint32_t bytes) {
  if (AudioStream* s = At(stream)) {
    s->seek_position = bytes;
    s->flags |= kStreamResetRequested;
  }
}

}  // namespace title
