/*
 * Decodes the length-prefixed records of a compressed entry into float blocks. Init reads the
 * big-endian format block, opens a decoder and seeks to sample 0; each render then drains `pcm`,
 * refilling it through DecodeNext for an entry in memory or StreamedNext for a streamed one. A
 * seek decodes nothing itself: it sets where decoding resumes, `position` and the `discard` count,
 * and the next render does the work. Seek and render use the decoder without checking it, so init
 * must have succeeded first.
 */
#include "audio/graph/opus_player.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/audio_diag.h"
#include "audio/engine/audio_memory.h"
#include "audio/engine/opus_format.h"
#include "audio/engine/stream_access.h"
#include "runtime/audio/decoder_stream.h"

namespace title {

namespace {

constexpr uint32_t kBlockFrames = 256;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// `first_sample` counts decoder output, pre-skip included, and `back` is the distance in bytes to
// the record where pre-roll starts. `packet` points into the entry's own memory, so it lives only
// as long as that does.
struct Record {
  uint32_t first_sample;
  uint32_t back;
  uint32_t length;
  const uint8_t* packet;
};

// The record at `offset`, or false when it runs past the entry.
bool RecordAt(const OpusPlayer& p, uint32_t offset, Record* r) {
  // The sum is widened to 64 bits so that an offset near the 32-bit limit cannot wrap and pass the
  // test.
  if (uint64_t{offset} + kOpusRecordHeaderBytes > p.data_size) return false;
  const uint8_t* at = p.records + offset;
  r->first_sample = Be32(at);
  r->back = Be16(at + 4);
  r->length = Be16(at + 6);
  r->packet = at + kOpusRecordHeaderBytes;
  // A packet may end exactly at the end of the entry. `back` may not exceed `offset`, which keeps
  // the subtraction in opus_player_seek from going below zero.
  return uint64_t{offset} + kOpusRecordHeaderBytes + r->length <= p.data_size && r->back <= offset;
}

// Decodes the next record into the player's buffer; false at the end of the records.
bool DecodeNext(OpusPlayer* p) {
  Record r;
  if (!RecordAt(*p, p->next_record, &r)) return false;
  p->pcm_frames = zev::audio::decoder_stream_decode(p->decoder, r.packet, r.length, p->pcm);
  p->pcm_read = 0;
  p->next_record += kOpusRecordHeaderBytes + r.length;
  return true;
}

// The longest packet a record may carry (the codec's own limit for one frame).
constexpr uint32_t kMaxPacketBytes = 1275;

// kStarved is temporary and the render tries again in the next block; kEnd makes it set `ended`.
enum class Next { kDecoded, kStarved, kEnd };

// The next record of a streamed entry decoded into the player's buffer, passing over the
// records a loop or a seek leaves out. A record is taken whole: its header, then its packet.
Next StreamedNext(OpusPlayer* p) {
  SampleStreamAccess* streams = sample_stream_access();
  // A missing stream service counts as starvation, so the sound waits instead of ending.
  if (!streams) return Next::kStarved;
  for (;;) {
    if (p->stream_offset >= p->data_size) {
      if (!p->looping) return Next::kEnd;
      // The stream starts the records over.
      p->stream_offset = 0;
      // Counting restarts at record 0 together with the stream's repeat, and clearing `await_wrap`
      // leaves `skip_to` alone to decide which records of the new pass are decoded.
      p->stream_record = 0;
      p->await_wrap = false;
    }
    if (!p->header_held) {
      const uint8_t* h = streams->stream_fetch_whole(p->stream, kOpusRecordHeaderBytes);
      // The header is copied into the player because its packet may only arrive in a later render;
      // `header_held` then keeps the retry from fetching a second header.
      if (!h || !streams->stream_has_data(p->stream)) return Next::kStarved;
      std::memcpy(p->header, h, kOpusRecordHeaderBytes);
      p->header_held = true;
    }
    const uint32_t length = Be16(p->header + 6);
    // Each record is found only through the length of the one before it, so after a bad length
    // nothing further can be located and the entry ends here.
    if (length > kMaxPacketBytes ||
        uint64_t{p->stream_offset} + kOpusRecordHeaderBytes + length > p->data_size) {
      audio_error_printf("compressed entry: a streamed record at byte %u runs past its entry",
                         p->stream_offset);
      return Next::kEnd;
    }
    const uint8_t* packet = nullptr;
    // A record of length 0 fetches nothing, and the decoder is handed a null packet with length 0.
    if (length != 0) {
      packet = streams->stream_fetch_whole(p->stream, length);
      if (!packet || !streams->stream_has_data(p->stream)) return Next::kStarved;
    }
    p->header_held = false;
    p->stream_offset += kOpusRecordHeaderBytes + length;
    const uint32_t index = p->stream_record++;
    // Passed-over records are still taken from the stream and counted. With `skip_to` at 5,
    // records 0 to 4 are consumed and record 5 is the first one decoded.
    if (p->await_wrap || index < p->skip_to) continue;
    p->pcm_frames = zev::audio::decoder_stream_decode(p->decoder, packet, length, p->pcm);
    p->pcm_read = 0;
    return Next::kDecoded;
  }
}

// Decoding of a streamed entry starts again at `target`: from the record 80 ms before the one
// that holds it (as the records' own pre-roll links say), dropping what comes before the target.
void StreamedRestart(OpusPlayer* p, uint32_t target) {
  // Works by record index, so it relies on equal-length packets. With 480-frame packets, eight of
  // pre-roll, a pre-skip of 312 and target 12800, the decoder sample is 13112, held by record 27;
  // decoding starts at record 19 and 13112 - 9120 = 3992 frames are dropped. The stream's own
  // counters are left alone: the caller must rewind them or set `await_wrap`.
  const uint32_t decoder_sample = target + p->preskip;
  const uint32_t holding = decoder_sample / kOpusPacketFrames;
  p->skip_to = holding >= kOpusPrerollPackets ? holding - kOpusPrerollPackets : 0;
  p->discard = decoder_sample - p->skip_to * kOpusPacketFrames;
  zev::audio::decoder_stream_reset(p->decoder);
  p->pcm_frames = p->pcm_read = 0;
  p->position = target;
  p->ended = false;
}

// True until the first header is taken, which lets the seek made by init go ahead without asking
// the stream for a reset.
bool StreamUntouched(const OpusPlayer& p) {
  return p.stream_offset == 0 && p.stream_record == 0 && !p.header_held && !p.await_wrap;
}

}  // namespace

// The player keeps pointers into the source's data and format block, the seek table among them, so
// both must outlive it.
bool opus_player_init(OpusPlayer* player, const SampleSource& source) {
  *player = OpusPlayer{};
  if (!source.format || source.format_bytes < kOpusFormatSeekTable ||
      (!source.data && source.stream == -1)) {
    audio_error_printf("compressed entry: no format block or no data");
    return false;
  }
  const uint8_t* f = source.format;
  player->records = source.data;
  // Data in memory takes precedence over a stream; from here on `stream != -1` is what selects the
  // streamed path.
  player->stream = source.data ? -1 : source.stream;
  player->data_size = source.data_size;
  player->channels = Be32(f + kOpusFormatChannels) & 0xFF;
  player->frames = Be32(f + kOpusFormatFrames);
  player->preskip = Be32(f + kOpusFormatPreskip);
  player->loop_start = Be32(f + kOpusFormatLoopStart);
  // Clamped so that a loop cannot run beyond the last frame.
  player->loop_end = std::min(Be32(f + kOpusFormatLoopEnd), player->frames);
  player->looping = f[kOpusFormatLoopByte] == 255;
  player->seek_table = f + kOpusFormatSeekTable;
  player->seek_entries = (source.format_bytes - kOpusFormatSeekTable) / 4;
  // Rounded up, because a partly filled last seek frame needs its own entry.
  const uint32_t needed = (player->frames + kOpusSeekFrame - 1) / kOpusSeekFrame;
  const char* fault = nullptr;
  // `pcm` has room for two interleaved channels.
  if (player->channels != 1 && player->channels != 2) fault = "a channel count other than 1 or 2";
  if (!fault && player->seek_entries < needed) fault = "a seek table shorter than the entry";
  // Seeking rounds down to the granule, so a loop start of 200 would restart at 128 and the seam
  // would be wrong.
  if (!fault && player->looping &&
      (player->loop_end <= player->loop_start || player->loop_start % kOpusLoopGranule != 0)) {
    fault = "a loop off the 128-sample grid";
  }
  if (fault) {
    audio_error_printf("compressed entry: %s", fault);
    return false;
  }
  const uint32_t bytes = zev::audio::decoder_stream_size_query(player->channels);
  player->decoder_memory = audio_mem_alloc(bytes, 16, true);
  if (zev::audio::decoder_stream_init(player->channels, player->decoder_memory, bytes,
                                      &player->decoder) != 0) {
    opus_player_release(player);
    audio_error_printf("compressed entry: no decoder");
    return false;
  }
  // This also refuses an entry of zero frames, since target 0 is then already past the end.
  if (!opus_player_seek(player, 0)) {
    opus_player_release(player);  // a failed start holds nothing
    audio_error_printf("compressed entry: no record at its start");
    return false;
  }
  return true;
}

void opus_player_release(OpusPlayer* player) {
  // The decoder goes before the memory it was set up in.
  if (player->decoder) zev::audio::decoder_stream_release(player->decoder);
  audio_mem_free(player->decoder_memory, true);
  player->decoder = nullptr;
  player->decoder_memory = nullptr;
}

bool opus_player_seek(OpusPlayer* player, uint32_t sample) {
  const uint32_t target = sample / kOpusLoopGranule * kOpusLoopGranule;
  const uint32_t entry = target / kOpusSeekFrame;
  // `ended` is set on failure too, so renders stay silent until a later seek succeeds.
  if (target >= player->frames || entry >= player->seek_entries) {
    player->ended = true;
    return false;
  }
  if (player->stream != -1) {
    // The stream runs forward only: once it has given records it starts over from the first.
    if (!StreamUntouched(*player)) {
      if (SampleStreamAccess* streams = sample_stream_access()) {
        streams->stream_request_reset(player->stream);
      }
      player->stream_offset = player->stream_record = 0;
      player->header_held = player->await_wrap = false;
    }
    // No record is checked here; a bad one shows up when StreamedNext reaches it.
    StreamedRestart(player, target);
    return true;
  }
  // The record holding the target, from its seek frame's record on.
  const uint32_t decoder_sample = target + player->preskip;
  uint32_t offset = Be32(player->seek_table + 4 * entry);
  Record r;
  // Steps over records that finish at or before the wanted sample. For sample 13112 and 480-frame
  // packets, the record at 12480 ends at 12960 and is passed, while the one at 12960 is kept.
  while (RecordAt(*player, offset, &r) && r.first_sample + kOpusPacketFrames <= decoder_sample) {
    offset += kOpusRecordHeaderBytes + r.length;
  }
  // Read again because the loop also stops when the records run out.
  if (!RecordAt(*player, offset, &r)) {
    player->ended = true;
    return false;
  }
  // Decode from 80 ms before it and drop everything up to the target.
  const uint32_t start = offset - r.back;
  Record pre;
  if (!RecordAt(*player, start, &pre)) {
    player->ended = true;
    return false;
  }
  zev::audio::decoder_stream_reset(player->decoder);
  player->next_record = start;
  // Covers both the pre-roll and the part of the holding record that lies before the target.
  player->discard = decoder_sample - pre.first_sample;
  player->pcm_frames = player->pcm_read = 0;
  player->position = target;
  player->ended = false;
  return true;
}

uint32_t opus_player_render(OpusPlayer* player, float* out) {
  const uint32_t ch = player->channels;
  // Silence is written first, so leaving the loop early needs no further filling.
  std::fill(out, out + kBlockFrames * ch, 0.0f);
  player->starved = false;
  uint32_t produced = 0;
  while (produced < kBlockFrames && !player->ended) {
    const uint32_t end = player->looping ? player->loop_end : player->frames;
    if (player->position >= end) {
      if (player->looping && player->stream != -1 && player->loop_start < player->frames) {
        // The stream repeats by itself, so no reset is requested: the rest of this pass is skipped
        // up to the wrap, then the records before the loop start's pre-roll.
        StreamedRestart(player, player->loop_start / kOpusLoopGranule * kOpusLoopGranule);
        player->await_wrap = true;
        continue;
      }
      if (!player->looping || !opus_player_seek(player, player->loop_start)) {
        player->ended = true;
        break;
      }
      continue;
    }
    if (player->pcm_read == player->pcm_frames) {
      const Next next = player->stream != -1 ? StreamedNext(player)
                        : DecodeNext(player)  ? Next::kDecoded
                                              : Next::kEnd;
      if (next == Next::kStarved) {
        // `ended` stays false, and `position` and `discard` are untouched, so the next call
        // resumes at the same sample.
        player->starved = true;
        break;
      }
      if (next == Next::kEnd) {
        player->ended = true;
        break;
      }
    }
    // The discard can span several packets: 3992 frames use up eight packets of 480 and 152 frames
    // of the ninth.
    const uint32_t drop = std::min(player->discard, player->pcm_frames - player->pcm_read);
    player->pcm_read += drop;
    player->discard -= drop;
    // Limited by the decoded frames left, the room in the block and the end or loop point. It is 0
    // when the whole packet was dropped, and the loop then fetches another.
    const uint32_t take = std::min({player->pcm_frames - player->pcm_read, kBlockFrames - produced,
                                    end - player->position});
    for (uint32_t i = 0; i < take; ++i) {
      for (uint32_t c = 0; c < ch; ++c) {
        // Interleaved 16-bit samples become one 256-frame plane per channel, with -32768 mapped to
        // -1.0.
        out[c * kBlockFrames + produced + i] =
            static_cast<float>(player->pcm[(player->pcm_read + i) * ch + c]) * (1.0f / 32768.0f);
      }
    }
    player->pcm_read += take;
    player->position += take;
    produced += take;
  }
  return produced;
}

}  // namespace title
