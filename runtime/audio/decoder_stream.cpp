#include "runtime/audio/decoder_stream.h"

#include <opus/opus.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "runtime/base/big_endian.h"

namespace zev::audio {

namespace {

constexpr uint32_t kGranule = 128;
constexpr uint32_t kCarryBytes = kDecoderRecordHeaderBytes + kDecoderMaxPacketBytes;

constexpr uint32_t RoundUp(uint32_t v) { return (v + kGranule - 1) & ~(kGranule - 1); }

struct Record {
  uint32_t first_sample = 0;
  uint32_t back = 0;
  uint32_t length = 0;
};

}  // namespace

struct DecoderStream {
  struct Input {
    const uint8_t* data = nullptr;  // null: the buffer is free
    uint32_t base = 0;              // offset of its first byte in the records
    uint32_t size = 0;
  };

  DecoderStreamDesc desc;
  uint32_t channels = 1;
  uint32_t corrupt = 0;
  uint32_t opus_offset = 0;  // bytes from the header to the decoder state
  uint32_t ring_offset = 0;  // bytes from the header to the output ring
  uint8_t ready = 0;
  uint8_t enabled = 0;

  Input input[2];
  uint32_t submitted_end = 0;  // offset just past the last byte submitted
  uint8_t carry[kCarryBytes] = {};
  uint32_t carry_base = 0;  // the start of a record that no buffer held whole
  uint32_t carry_size = 0;

  uint32_t cursor = 0;    // offset of the next record to decode
  int64_t next_out = 0;   // output sample of the next frame to accept
  uint32_t last_first_sample = 0;
  uint8_t decoded_any = 0;
  uint8_t end_reached = 0;
  uint8_t idle_jumps = 0;  // loop jumps since a frame last went out
  uint8_t awaiting_wrap = 0;  // a loop whose start is no longer held: waits for the input to wrap

  DecoderLoop loop;
  uint8_t loop_set = 0;
  uint8_t loop_resolved = 0;  // both its samples are known (their records were held once)
  uint8_t loop_start_known = 0;
  uint8_t loop_end_known = 0;
  uint8_t loops_left = 0;
  uint32_t loop_start_sample = 0;
  uint32_t loop_end_sample = 0;

  int16_t pending[2 * kDecoderPacketFrames] = {};
  uint32_t pending_frames = 0;
  uint32_t pending_read = 0;

  uint32_t ring_frames = 0;
  uint32_t ring_read = 0;
  uint32_t ring_count = 0;

  OpusDecoder* decoder() {
    return reinterpret_cast<OpusDecoder*>(reinterpret_cast<uint8_t*>(this) + opus_offset);
  }
  int16_t* ring() {
    return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(this) + ring_offset);
  }
};

namespace {

uint32_t RingBytes(const DecoderStreamDesc& d) {
  return 2 * (d.output_bytes + kGranule) * d.channels;
}

bool DescriptorFits(const DecoderStreamDesc& d) {
  return (d.channels == 1 || d.channels == 2) && d.sample_rate == kDecoderRate &&
         d.output_bytes <= (1u << 24);
}

// Copies n bytes of the records from offset o out of the carry and the input buffers; false
// when some of them are not held.
bool GetBytes(const DecoderStream& s, uint32_t o, uint32_t n, uint8_t* dst) {
  while (n > 0) {
    const uint8_t* from = nullptr;
    uint32_t run = 0;
    if (o >= s.carry_base && o < s.carry_base + s.carry_size) {
      from = s.carry + (o - s.carry_base);
      run = s.carry_base + s.carry_size - o;
    } else {
      for (const DecoderStream::Input& in : s.input) {
        if (in.data && o >= in.base && o < in.base + in.size) {
          from = in.data + (o - in.base);
          run = in.base + in.size - o;
          break;
        }
      }
    }
    if (!from) return false;
    run = std::min(run, n);
    std::memcpy(dst, from, run);
    dst += run;
    o += run;
    n -= run;
  }
  return true;
}

bool HeaderAt(const DecoderStream& s, uint32_t o, Record* r) {
  uint8_t h[kDecoderRecordHeaderBytes];
  if (!GetBytes(s, o, kDecoderRecordHeaderBytes, h)) return false;
  r->first_sample = zev::load_be32(h);
  r->back = zev::load_be16(h + 4);
  r->length = zev::load_be16(h + 6);
  return true;
}

// The lowest offset the stream still holds.
uint32_t HeldStart(const DecoderStream& s) {
  uint32_t low = s.carry_size ? s.carry_base : UINT32_MAX;
  for (const DecoderStream::Input& in : s.input) {
    if (in.data) low = std::min(low, in.base);
  }
  return low;
}

// Gives back every input buffer the cursor has passed.
void ReleasePassed(DecoderStream* s) {
  for (DecoderStream::Input& in : s->input) {
    if (in.data && in.base + in.size <= s->cursor) in = DecoderStream::Input{};
  }
  if (s->carry_size && s->carry_base + s->carry_size <= s->cursor) s->carry_size = 0;
}

// A record the cursor reached but that no buffer holds whole: keeps what it holds in the carry
// so both buffers can take new input.
void CarryPartial(DecoderStream* s) {
  if (s->cursor >= s->submitted_end) return;
  const uint32_t held = s->submitted_end - s->cursor;
  if (held > kCarryBytes) return;
  uint8_t bytes[kCarryBytes];
  if (!GetBytes(*s, s->cursor, held, bytes)) return;
  std::memcpy(s->carry, bytes, held);
  s->carry_base = s->cursor;
  s->carry_size = held;
  s->input[0] = s->input[1] = DecoderStream::Input{};
}

void ClearOutput(DecoderStream* s) {
  s->pending_frames = s->pending_read = 0;
  s->ring_read = s->ring_count = 0;
}

// The output sample at which the seek frame of `entry` starts, plus `subframe`; false when the
// entry's record is not held or holds no seek-frame start.
bool TargetOf(const DecoderStream& s, uint32_t entry, uint32_t subframe, uint32_t* target) {
  Record r;
  if (subframe > 3 || !HeaderAt(s, entry, &r)) return false;
  const uint64_t pre = s.desc.preskip;
  // The first decoder sample s0 >= first_sample with (s0 - preskip) a multiple of 512.
  const uint64_t fs = r.first_sample;
  uint64_t frame_start;
  if (fs <= pre) {
    frame_start = pre;
  } else {
    frame_start = pre + (fs - pre + kDecoderSeekFrame - 1) / kDecoderSeekFrame * kDecoderSeekFrame;
  }
  if (frame_start >= fs + kDecoderPacketFrames) return false;
  const uint64_t t = frame_start - pre + uint64_t{subframe} * kDecoderSubframe;
  if (t > UINT32_MAX) return false;
  *target = static_cast<uint32_t>(t);
  return true;
}

// Moves decoding to output sample `target`, starting from the record 80 ms before the one that
// holds it (walking from the record at `entry`). False when the records are not held.
bool JumpTo(DecoderStream* s, uint32_t entry, uint32_t target) {
  const uint64_t want = uint64_t{target} + s->desc.preskip;
  uint32_t o = entry;
  Record r;
  for (;;) {
    if (!HeaderAt(*s, o, &r)) return false;
    if (uint64_t{r.first_sample} + kDecoderPacketFrames > want) break;
    o += kDecoderRecordHeaderBytes + r.length;
  }
  if (r.back > o) return false;
  const uint32_t start = o - r.back;
  Record pre;
  if (start < HeldStart(*s) || !HeaderAt(*s, start, &pre)) return false;
  opus_decoder_ctl(s->decoder(), OPUS_RESET_STATE);
  s->cursor = start;
  s->next_out = target;  // frames already accepted (a loop's last ones) still go out
  s->decoded_any = 0;
  s->awaiting_wrap = 0;
  s->end_reached = target >= s->desc.frames ? 1 : 0;
  if (s->carry_size && (start < s->carry_base || start >= s->carry_base + s->carry_size)) {
    s->carry_size = 0;
  }
  return true;
}

// The sample after which output stops (a loop's end while it runs, else the entry's length).
bool LoopRuns(const DecoderStream& s) {
  return s.loop_set && s.loop_resolved && s.loops_left > 0;
}
uint32_t Limit(const DecoderStream& s) {
  return LoopRuns(s) ? std::min(s.loop_end_sample, s.desc.frames) : s.desc.frames;
}

// Reads the loop's two points from their records once they are held.
// Each point is read when its record is held (a stream holds the start first, the end much
// later).
void ResolveLoop(DecoderStream* s) {
  if (!s->loop_set || s->loop_resolved) return;
  uint32_t sample = 0;
  if (!s->loop_start_known &&
      TargetOf(*s, s->loop.start_entry, s->loop.skip_subframe, &sample)) {
    s->loop_start_sample = sample;
    s->loop_start_known = 1;
  }
  if (!s->loop_end_known && TargetOf(*s, s->loop.end_entry, s->loop.end_subframe, &sample)) {
    s->loop_end_sample = sample + kDecoderSubframe;  // the end subframe is the last one played
    s->loop_end_known = 1;
  }
  if (!s->loop_start_known || !s->loop_end_known) return;
  if (s->loop_end_sample <= s->loop_start_sample) {
    s->loop_set = 0;  // a loop that ends before it starts is no loop
    return;
  }
  s->loop_resolved = 1;
}

// Output reached the limit: loop back or end.
void AtLimit(DecoderStream* s) {
  if (!LoopRuns(*s)) {
    s->end_reached = 1;
    return;
  }
  if (s->loops_left != kDecoderLoopForever) --s->loops_left;
  // Records whose samples never fall inside the loop would jump for ever: the data are broken.
  if (++s->idle_jumps > 2) {
    s->end_reached = 1;
    return;
  }
  if (!JumpTo(s, s->loop.start_entry, s->loop_start_sample)) {
    // The loop's start is no longer held (a stream whose bytes loop by themselves): pass over
    // the records up to the input's own wrap, then take them from the loop's start on.
    s->next_out = s->loop_start_sample;
    s->awaiting_wrap = 1;
    s->idle_jumps = 0;
  }
}

// count 16-bit samples into `to` in big-endian byte order, eight an instruction (the compiler's
// vector extension) on a little-endian host.
void StoreBigEndian(const int16_t* from, uint32_t count, int16_t* to) {
  if constexpr (std::endian::native == std::endian::big) {
    std::memcpy(to, from, sizeof(int16_t) * count);
  } else {
    using Halves8 = uint16_t __attribute__((vector_size(16)));
    uint32_t k = 0;
    for (; k + 8 <= count; k += 8) {
      Halves8 v;
      std::memcpy(&v, from + k, sizeof v);
      v = (v << 8) | (v >> 8);
      std::memcpy(to + k, &v, sizeof v);
    }
    for (; k < count; ++k) {
      const auto v = static_cast<uint16_t>(from[k]);
      to[k] = static_cast<int16_t>(static_cast<uint16_t>(v << 8) | (v >> 8));
    }
  }
}

// Decodes the next record into `pending`, keeping only the frames due; false when no whole record
// is held (or the entry has ended).
bool DecodeNext(DecoderStream* s) {
  if (s->end_reached) return false;
  ReleasePassed(s);
  Record r;
  if (!HeaderAt(*s, s->cursor, &r)) {
    CarryPartial(s);
    return false;
  }
  int16_t decoded[2 * kDecoderPacketFrames];
  uint32_t n = kDecoderPacketFrames;
  const uint32_t total = kDecoderRecordHeaderBytes + r.length;
  if (r.length > kDecoderMaxPacketBytes) {
    // Corrupt: skipped as silence (bytes of it still to come are passed over as they arrive).
    ++s->corrupt;
    std::memset(decoded, 0, sizeof(decoded));
  } else {
    uint8_t packet[kCarryBytes];
    if (!GetBytes(*s, s->cursor + kDecoderRecordHeaderBytes, r.length, packet)) {
      CarryPartial(s);
      return false;
    }
    // Records that go backwards belong to a stream that looped by itself: new history.
    if (s->decoded_any && r.first_sample < s->last_first_sample) {
      opus_decoder_ctl(s->decoder(), OPUS_RESET_STATE);
      s->awaiting_wrap = 0;
    }
    n = decoder_stream_decode(s, packet, r.length, decoded);
  }
  s->cursor += total;
  s->decoded_any = 1;
  s->last_first_sample = r.first_sample;
  const int64_t first = int64_t{r.first_sample} - s->desc.preskip;
  s->pending_frames = s->pending_read = 0;
  const uint32_t ch = s->channels;
  if (s->awaiting_wrap) return true;  // the records before the input's wrap are not played
  // The frames due are one run: from the first not yet put out to the limit (or the record's
  // end). Reaching the limit, with or without a frame of this record, jumps or ends the stream.
  const int64_t limit = Limit(*s);
  const int64_t skipped = std::clamp<int64_t>(s->next_out - first, 0, n);
  if (skipped == n) return true;
  const int64_t start = first + skipped;
  if (start >= limit) {
    AtLimit(s);
    return true;
  }
  const auto run = static_cast<uint32_t>(std::min<int64_t>(n - skipped, limit - start));
  // Big-endian, as the console decoder hands its frames out.
  StoreBigEndian(decoded + skipped * ch, run * ch, s->pending);
  s->pending_frames = run;
  s->idle_jumps = 0;
  s->next_out = start + run;
  if (s->next_out >= limit) AtLimit(s);
  return true;
}

// Decodes until the ring is full or nothing more can be decoded.
void Fill(DecoderStream* s) {
  ResolveLoop(s);
  const uint32_t ch = s->channels;
  while (s->ring_count < s->ring_frames) {
    if (s->pending_read == s->pending_frames && !DecodeNext(s)) break;
    while (s->pending_read < s->pending_frames && s->ring_count < s->ring_frames) {
      const uint32_t at = (s->ring_read + s->ring_count) % s->ring_frames;
      const uint32_t run = std::min({s->pending_frames - s->pending_read,
                                     s->ring_frames - s->ring_count, s->ring_frames - at});
      std::memcpy(s->ring() + at * ch, &s->pending[s->pending_read * ch],
                  sizeof(int16_t) * ch * run);
      s->pending_read += run;
      s->ring_count += run;
    }
  }
}

}  // namespace

uint32_t decoder_stream_size_query(uint32_t count, const DecoderStreamDesc* descs) {
  if (count != 1 || !descs || !DescriptorFits(descs[0])) return 0;
  return RoundUp(sizeof(DecoderStream)) +
         RoundUp(static_cast<uint32_t>(opus_decoder_get_size(static_cast<int>(descs[0].channels)))) +
         RingBytes(descs[0]);
}

uint32_t decoder_stream_size_query(uint32_t channels) {
  DecoderStreamDesc d;
  d.channels = channels;
  d.output_bytes = 0;
  return decoder_stream_size_query(1, &d);
}

uint32_t decoder_stream_init(uint32_t count, const DecoderStreamDesc* descs, void* memory,
                             uint32_t bytes, DecoderStream** stream) {
  *stream = nullptr;
  if (count != 1 || !descs || !DescriptorFits(descs[0])) return kDecoderBadDescriptor;
  if (!memory || bytes < decoder_stream_size_query(count, descs)) return kDecoderOutOfMemory;
  auto* s = new (memory) DecoderStream;
  s->desc = descs[0];
  s->channels = descs[0].channels;
  s->opus_offset = RoundUp(sizeof(DecoderStream));
  s->ring_offset =
      s->opus_offset +
      RoundUp(static_cast<uint32_t>(opus_decoder_get_size(static_cast<int>(s->channels))));
  s->ring_frames = descs[0].output_bytes + kGranule;
  if (opus_decoder_init(s->decoder(), static_cast<opus_int32>(kDecoderRate),
                        static_cast<int>(s->channels)) != OPUS_OK) {
    s->~DecoderStream();
    return kDecoderBadDescriptor;
  }
  s->ready = 1;
  *stream = s;
  return 0;
}

uint32_t decoder_stream_init(uint32_t channels, void* memory, uint32_t bytes,
                             DecoderStream** stream) {
  DecoderStreamDesc d;
  d.channels = channels;
  d.output_bytes = 0;
  return decoder_stream_init(1, &d, memory, bytes, stream);
}

uint32_t decoder_stream_release(DecoderStream* stream) {
  if (!stream) return 0;
  stream->ready = 0;
  stream->~DecoderStream();
  return 0;
}

uint32_t decoder_stream_decode(DecoderStream* stream, const uint8_t* packet, uint32_t bytes,
                               int16_t* out) {
  const int n = opus_decode(stream->decoder(), packet, static_cast<opus_int32>(bytes), out,
                            static_cast<int>(kDecoderPacketFrames), 0);
  if (n < 0 || n > static_cast<int>(kDecoderPacketFrames)) {
    ++stream->corrupt;
    opus_decoder_ctl(stream->decoder(), OPUS_RESET_STATE);
    std::memset(out, 0, sizeof(int16_t) * kDecoderPacketFrames * stream->channels);
    return kDecoderPacketFrames;
  }
  return static_cast<uint32_t>(n);
}

uint32_t decoder_stream_corrupt_packets(const DecoderStream* stream) { return stream->corrupt; }

uint32_t decoder_stream_ready(const DecoderStream* stream) {
  return stream && stream->ready ? 1 : 0;
}

uint32_t decoder_stream_disable(DecoderStream* stream) {
  stream->enabled = 0;
  return 0;
}

uint32_t decoder_stream_stop_wait(DecoderStream*) { return 0; }

uint32_t decoder_stream_poll_stopped(const DecoderStream* stream) {
  return stream->enabled ? 0 : 1;
}

uint32_t decoder_stream_enable(DecoderStream* stream) {
  stream->enabled = 1;
  Fill(stream);
  return 0;
}

uint32_t decoder_stream_set_loop(DecoderStream* stream, uint32_t, const DecoderLoop& loop) {
  if (stream->enabled) return kDecoderNotDisabled;
  if (loop.end_subframe > 3 || loop.skip_subframe > 3) return kDecoderBadPosition;
  stream->loop = loop;
  stream->loop_set = loop.count != 0 ? 1 : 0;
  stream->loop_resolved = stream->loop_start_known = stream->loop_end_known = 0;
  stream->loops_left = loop.count;
  return 0;
}

uint32_t decoder_stream_reset_output(DecoderStream* stream, uint32_t) {
  if (stream->enabled) return kDecoderNotDisabled;
  ClearOutput(stream);
  stream->input[0] = stream->input[1] = DecoderStream::Input{};
  stream->submitted_end = 0;
  stream->carry_size = 0;
  stream->cursor = 0;
  stream->next_out = 0;
  stream->decoded_any = 0;
  stream->idle_jumps = 0;
  stream->awaiting_wrap = 0;
  stream->end_reached = stream->desc.frames == 0 ? 1 : 0;
  stream->loops_left = stream->loop.count;
  opus_decoder_ctl(stream->decoder(), OPUS_RESET_STATE);
  return 0;
}

uint32_t decoder_stream_set_position(DecoderStream* stream, uint32_t, uint32_t entry,
                                     uint32_t subframe) {
  if (stream->enabled) return kDecoderNotDisabled;
  uint32_t target = 0;
  if (!TargetOf(*stream, entry, subframe, &target)) return kDecoderBadPosition;
  ClearOutput(stream);
  if (!JumpTo(stream, entry, target)) return kDecoderBadPosition;
  return 0;
}

uint32_t decoder_stream_submit_input(DecoderStream* stream, uint32_t, const void* address,
                                     uint32_t bytes) {
  if (!address || bytes == 0) return kDecoderBadPosition;
  ReleasePassed(stream);
  for (DecoderStream::Input& in : stream->input) {
    if (in.data) continue;
    in.data = static_cast<const uint8_t*>(address);
    in.base = stream->submitted_end;
    in.size = bytes;
    stream->submitted_end += bytes;
    ResolveLoop(stream);
    return 0;
  }
  return kDecoderInputBusy;
}

uint32_t decoder_stream_output_available(const DecoderStream* stream, uint32_t) {
  return stream->ring_count;
}

uint32_t decoder_stream_consume_output(DecoderStream* stream, uint32_t, uint32_t wanted,
                                       const int16_t** address) {
  const uint32_t run =
      std::min({wanted, stream->ring_count, stream->ring_frames - stream->ring_read});
  *address = stream->ring() + stream->ring_read * stream->channels;
  stream->ring_read = (stream->ring_read + run) % std::max(stream->ring_frames, 1u);
  stream->ring_count -= run;
  return run;
}

uint32_t decoder_stream_input_free(const DecoderStream* stream, uint32_t) {
  for (const DecoderStream::Input& in : stream->input) {
    if (!in.data || in.base + in.size <= stream->cursor) return 1;
  }
  return 0;
}

uint32_t decoder_stream_input_exhausted(const DecoderStream* stream, uint32_t) {
  if (stream->end_reached && stream->pending_read == stream->pending_frames) return 1;
  for (const DecoderStream::Input& in : stream->input) {
    if (in.data && in.base + in.size > stream->cursor) return 0;
  }
  return 1;
}

}  // namespace zev::audio
