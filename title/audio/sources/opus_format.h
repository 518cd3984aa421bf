// Compressed entries (types 8 and 9): 48 kHz, 1 or 2 channels, 10 ms packets stored as records
// {u32 first sample, u16 bytes back to the record 80 ms earlier (its pre-roll), u16 length,
// packet}, all big-endian. The format block is 32 bytes, then the seek table: for every
// 512-sample seek frame the byte offset of the record whose packet holds its first sample.
// Loops lie on 128-sample boundaries.
#pragma once

#include <cstdint>

namespace title {

inline constexpr uint32_t kOpusRate = 48000;
inline constexpr uint32_t kOpusPacketFrames = 480;
inline constexpr uint32_t kOpusRecordHeaderBytes = 8;
inline constexpr uint32_t kOpusPrerollPackets = 8;  // 80 ms
inline constexpr uint32_t kOpusSeekFrame = 512;
inline constexpr uint32_t kOpusLoopGranule = 128;
// Format block fields (byte offsets).
inline constexpr uint32_t kOpusFormatRate = 0;
inline constexpr uint32_t kOpusFormatFrames = 4;
inline constexpr uint32_t kOpusFormatChannels = 8;
inline constexpr uint32_t kOpusFormatPreskip = 12;
inline constexpr uint32_t kOpusFormatLoopStart = 16;
inline constexpr uint32_t kOpusFormatLoopEnd = 20;
inline constexpr uint32_t kOpusFormatLoopByte = 24;
inline constexpr uint32_t kOpusFormatRecords = 28;
inline constexpr uint32_t kOpusFormatSeekTable = 32;

}  // namespace title
