// Plays a compressed entry (opus_format.h) through the decoder stream: records decoded in order
// into 256-frame blocks, positions by seek frame and 128-sample subframe (decoding from the
// record 80 ms before the target and discarding up to it), and sample-exact loops pre-rolled at
// their start. Records that run past the entry end the sound; a corrupt packet is silence.
//
// A streamed entry's records come from its stream, which the streamer's worker reads ahead and
// which repeats the whole records for a looping entry. The player takes each record whole (its
// header, then its packet); while the stream is starved the block's rest is silence and nothing
// is lost. A loop passes over the records to the stream's wrap and on to the loop start's
// pre-roll, so the seam decodes exactly as in memory. A seek after playback has begun asks the
// stream to start over and passes over the records before the target's pre-roll.
#pragma once

#include <cstdint>

#include "audio/engine/resource_table.h"

namespace zev::audio {
struct DecoderStream;
}

namespace title {

struct OpusPlayer {
  const uint8_t* records = nullptr;
  uint32_t data_size = 0;
  const uint8_t* seek_table = nullptr;
  uint32_t seek_entries = 0;
  uint32_t channels = 1;
  uint32_t frames = 0;
  uint32_t preskip = 0;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
  bool looping = false;
  zev::audio::DecoderStream* decoder = nullptr;
  void* decoder_memory = nullptr;
  uint32_t next_record = 0;  // byte offset of the next record to decode
  uint32_t position = 0;     // output sample (after the pre-skip) handed out next
  uint32_t discard = 0;      // decoded samples still to drop before `position`
  int16_t pcm[2 * 480] = {};
  uint32_t pcm_frames = 0;
  uint32_t pcm_read = 0;
  bool ended = false;
  // A streamed entry (records null): where its stream stands and what a loop or seek passes over.
  int32_t stream = -1;
  uint32_t stream_offset = 0;  // byte offset, in the records, of the next record the stream gives
  uint32_t stream_record = 0;  // that record's index
  uint32_t skip_to = 0;        // records before this index are passed over, not decoded
  bool await_wrap = false;     // a loop passes over the rest of the records to the stream's wrap
  bool header_held = false;    // `header` holds the next record's header; its packet is to come
  uint8_t header[8] = {};
  bool starved = false;        // the last render ran short of stream data
};

// Sets the player over an entry's source; false (reported, nothing held) when the format block
// is short, the seek table does not cover the entry or the decoder cannot be had.
bool opus_player_init(OpusPlayer* player, const SampleSource& source);
void opus_player_release(OpusPlayer* player);
// Moves to the 128-sample subframe that holds `sample` (pre-rolled); false past the end.
bool opus_player_seek(OpusPlayer* player, uint32_t sample);
// 256 frames into out (channel-planar: 256 floats per channel); the frames that were sound.
uint32_t opus_player_render(OpusPlayer* player, float* out);

}  // namespace title
