// The compressed-audio decoder the engine's compressed voices use: packets of one stream of
// 48 kHz audio (1 or 2 channels, 10 ms packets) decoded in order into 16-bit interleaved frames.
// A corrupt packet decodes as silence of its length and is counted. Synchronous: each call
// decodes before it returns, on the calling thread.
#pragma once

#include <cstdint>

namespace zev::audio {

inline constexpr uint32_t kDecoderRate = 48000;
inline constexpr uint32_t kDecoderPacketFrames = 480;  // 10 ms
// The result of a creation that the memory given cannot hold.
inline constexpr uint32_t kDecoderOutOfMemory = 0x8007000Eu;

struct DecoderStream;

// Bytes a stream of that many channels needs.
uint32_t decoder_stream_size_query(uint32_t channels);
// Creates a stream in memory of `bytes` bytes: 0 with *stream set, kDecoderOutOfMemory when the
// memory is short, another non-zero code for a channel count other than 1 or 2.
uint32_t decoder_stream_init(uint32_t channels, void* memory, uint32_t bytes,
                             DecoderStream** stream);
void decoder_stream_release(DecoderStream* stream);
// Forgets the decoder's history (before decoding from a seek point).
void decoder_stream_reset(DecoderStream* stream);
// Decodes one packet into `out` (room for kDecoderPacketFrames frames); the frames written.
uint32_t decoder_stream_decode(DecoderStream* stream, const uint8_t* packet, uint32_t bytes,
                               int16_t* out);
// Packets that failed to decode (each gave silence).
uint32_t decoder_stream_corrupt_packets(const DecoderStream* stream);

}  // namespace zev::audio
