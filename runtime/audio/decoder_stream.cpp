#include "runtime/audio/decoder_stream.h"

#include <opus/opus.h>

#include <cstring>
#include <new>

namespace zev::audio {

struct DecoderStream {
  uint32_t channels;
  uint32_t corrupt;
  // The decoder's state follows, in the same memory.
  OpusDecoder* decoder() { return reinterpret_cast<OpusDecoder*>(this + 1); }
};

uint32_t decoder_stream_size_query(uint32_t channels) {
  if (channels != 1 && channels != 2) return 0;
  return static_cast<uint32_t>(sizeof(DecoderStream) +
                               static_cast<uint32_t>(opus_decoder_get_size(static_cast<int>(channels))));
}

uint32_t decoder_stream_init(uint32_t channels, void* memory, uint32_t bytes,
                             DecoderStream** stream) {
  *stream = nullptr;
  if (channels != 1 && channels != 2) return 1;
  if (!memory || bytes < decoder_stream_size_query(channels)) return kDecoderOutOfMemory;
  auto* s = new (memory) DecoderStream{channels, 0};
  if (opus_decoder_init(s->decoder(), static_cast<opus_int32>(kDecoderRate),
                        static_cast<int>(channels)) != OPUS_OK) {
    return 2;
  }
  *stream = s;
  return 0;
}

void decoder_stream_release(DecoderStream* stream) {
  if (stream) stream->~DecoderStream();
}

void decoder_stream_reset(DecoderStream* stream) {
  opus_decoder_ctl(stream->decoder(), OPUS_RESET_STATE);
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

}  // namespace zev::audio
