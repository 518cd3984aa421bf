// The compressed-audio decoder the engine's compressed voices use: one stream of 48 kHz audio
// (1 or 2 channels) in records {u32 first decoder sample, u16 bytes back to the record 80 ms
// earlier, u16 length, packet} (big-endian), decoded into 16-bit interleaved frames (host order
// from the packet layer, big-endian from the stream layer).
//
// Two layers share one object. The packet layer (decode, reset) decodes single packets for a
// caller that walks the records itself. The stream layer is the voices' call set: the caller
// submits input into two buffers, sets a loop and a position while the stream is disabled, and
// takes decoded frames out of the stream's output ring; enabling the stream decodes until the
// ring is full or the input is used up. Everything is synchronous: each call has finished its
// work when it returns, on the calling thread (the engine's output thread). A corrupt packet
// decodes as silence of its length and is counted.
//
// Positions and loops are given as the voices keep them: a seek entry (the byte offset, in the
// entry's records, of the record whose packet holds the first sample of a 512-sample seek frame)
// and a 128-sample subframe of that frame. A position or a loop start is decoded from the record
// 80 ms before it, and everything up to the target is discarded, so a jump is sample-exact
// against a continuous decode.
#pragma once

#include <cstdint>

namespace zev::audio {

inline constexpr uint32_t kDecoderRate = 48000;
inline constexpr uint32_t kDecoderPacketFrames = 480;  // 10 ms
inline constexpr uint32_t kDecoderSeekFrame = 512;
inline constexpr uint32_t kDecoderSubframe = 128;
inline constexpr uint32_t kDecoderRecordHeaderBytes = 8;
// The longest packet a record may carry; a longer one is corrupt (skipped as silence).
inline constexpr uint32_t kDecoderMaxPacketBytes = 1500;
// A loop count that never runs out.
inline constexpr uint8_t kDecoderLoopForever = 255;
// The result of a creation that the memory given cannot hold.
inline constexpr uint32_t kDecoderOutOfMemory = 0x8007000Eu;
// Other results: a descriptor the decoder cannot take, a call made while the stream runs that
// needs it disabled, both input buffers taken, and a position or loop the input cannot reach.
inline constexpr uint32_t kDecoderBadDescriptor = 0x80070057u;
inline constexpr uint32_t kDecoderNotDisabled = 0x8007001Fu;
inline constexpr uint32_t kDecoderInputBusy = 0x800700AAu;
inline constexpr uint32_t kDecoderBadPosition = 0x80070083u;

struct DecoderStream;

// What one stream decodes: the rate (48000), the bytes of one channel's output buffer on the
// caller's side (the ring holds that plus 128 frames), the channel count (1 or 2), a block count
// (kept), the entry's pre-skip (decoder samples before output sample 0) and its length in output
// samples (nothing past it is handed out).
struct DecoderStreamDesc {
  uint32_t sample_rate = kDecoderRate;
  uint32_t output_bytes = 2048;
  uint32_t channels = 1;
  uint8_t block_count = 8;
  uint32_t preskip = 0;
  uint32_t frames = 0;
};

// A loop: from (start entry, skip subframe) up to and including the end subframe of the end
// entry's frame, `count` more times (kDecoderLoopForever for ever, 0 none).
struct DecoderLoop {
  uint32_t start_entry = 0;
  uint32_t end_entry = 0;
  uint8_t end_subframe = 0;
  uint8_t skip_subframe = 0;
  uint8_t count = 0;
};

// Bytes of the memory block a stream of these descriptors needs (one descriptor per stream; the
// caller's pool block of that size holds the header, the decoder state and the output ring).
uint32_t decoder_stream_size_query(uint32_t count, const DecoderStreamDesc* descs);
// The same for the packet layer alone (default descriptor of that channel count).
uint32_t decoder_stream_size_query(uint32_t channels);
// Creates a stream in memory of `bytes` bytes: 0 with *stream set, kDecoderOutOfMemory when the
// memory is short, kDecoderBadDescriptor for a count other than 1 or a descriptor it cannot take.
uint32_t decoder_stream_init(uint32_t count, const DecoderStreamDesc* descs, void* memory,
                             uint32_t bytes, DecoderStream** stream);
uint32_t decoder_stream_init(uint32_t channels, void* memory, uint32_t bytes,
                             DecoderStream** stream);
// Ends the stream; the memory is the caller's again. 0.
uint32_t decoder_stream_release(DecoderStream* stream);

// --- Packet layer ---
// Decodes one packet into `out` (room for kDecoderPacketFrames frames); the frames written.
uint32_t decoder_stream_decode(DecoderStream* stream, const uint8_t* packet, uint32_t bytes,
                               int16_t* out);
// Packets that failed to decode (each gave silence).
uint32_t decoder_stream_corrupt_packets(const DecoderStream* stream);

// --- Stream layer (every `context` argument is 0; results are 0 on success) ---
// 1 from creation until the release.
uint32_t decoder_stream_ready(const DecoderStream* stream);
uint32_t decoder_stream_disable(DecoderStream* stream);
// Waits until a disabled stream has stopped: 0 at once (decoding is synchronous).
uint32_t decoder_stream_stop_wait(DecoderStream* stream);
// Non-zero once the stream is disabled.
uint32_t decoder_stream_poll_stopped(const DecoderStream* stream);
// Enables the stream and decodes until the output ring is full or nothing more can be decoded.
uint32_t decoder_stream_enable(DecoderStream* stream);
uint32_t decoder_stream_set_loop(DecoderStream* stream, uint32_t context, const DecoderLoop& loop);
// Empties the output ring and both input buffers and goes back to the entry's start.
uint32_t decoder_stream_reset_output(DecoderStream* stream, uint32_t context);
// The next frame handed out is the first of `subframe` (0..3) in the seek frame of `entry`.
uint32_t decoder_stream_set_position(DecoderStream* stream, uint32_t context, uint32_t entry,
                                     uint32_t subframe);
// Fills a free input buffer with the next `bytes` of records (the caller keeps the memory alive
// until the buffer is used up); kDecoderInputBusy when both are taken.
uint32_t decoder_stream_submit_input(DecoderStream* stream, uint32_t context, const void* address,
                                     uint32_t bytes);
// Decoded frames waiting in the output ring.
uint32_t decoder_stream_output_available(const DecoderStream* stream, uint32_t context);
// Hands out up to `wanted` waiting frames in one contiguous run: the count, their address
// through *address (big-endian 16-bit samples, as the console decoder gives them, interleaved
// when there are two channels).
uint32_t decoder_stream_consume_output(DecoderStream* stream, uint32_t context, uint32_t wanted,
                                       const int16_t** address);
// 1 when an input buffer is free.
uint32_t decoder_stream_input_free(const DecoderStream* stream, uint32_t context);
// 1 when both input buffers are used up and nothing is left to decode from them.
uint32_t decoder_stream_input_exhausted(const DecoderStream* stream, uint32_t context);

}  // namespace zev::audio
