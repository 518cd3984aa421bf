// Streamed sample data as the players (PCM readers, ADPCM cursors) see a stream: one call that
// prepares and restarts the stream when it must and hands out its next bytes, and the status
// tests. The engine's streamer provides it; with none set, a streamed player stays silent.
#pragma once

#include <cstdint>

namespace title {

class SampleStreamAccess {
 public:
  virtual ~SampleStreamAccess() = default;
  // The next bytes of the stream (silence while it has none buffered), or null when the stream
  // cannot serve them (no such stream, its buffers cannot be had, more than one read's worth).
  virtual const uint8_t* stream_fetch(int32_t stream, uint32_t bytes) = 0;
  // Whether the last bytes handed out were data (the starved flag is clear).
  virtual bool stream_has_data(int32_t stream) = 0;
  // Bytes buffered and ready to hand out, preparing and restarting the stream as a fetch does
  // (the compressed voices take whole chunks of records, never silence in between).
  virtual uint32_t stream_buffered(int32_t stream) = 0;
  // Whether a stream that does not loop has handed out all its data.
  virtual bool stream_is_drained(int32_t stream) = 0;
  // Asks for the stream to be emptied; the next fetch prepares and restarts it.
  virtual void stream_request_reset(int32_t stream) = 0;
};

void sample_stream_access_set(SampleStreamAccess* access);
SampleStreamAccess* sample_stream_access();

}  // namespace title
