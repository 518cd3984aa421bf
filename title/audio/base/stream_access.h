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
  // As stream_fetch, but for players that parse what they read (block codes, packet records):
  // bytes are handed out whole or not at all. While fewer are buffered and the data have not
  // ended, the fetch consumes nothing and gives silence with the starved flag, so a record is
  // never split across a starvation.
  virtual const uint8_t* stream_fetch_whole(int32_t stream, uint32_t bytes) = 0;
  // Whether a reset was asked and not yet carried out: the stream hands out nothing of its data.
  virtual bool stream_reset_pending(int32_t stream) = 0;
  // Whether the last bytes handed out were data (the starved flag is clear).
  virtual bool stream_has_data(int32_t stream) = 0;
  // Bytes buffered and ready to hand out, preparing and restarting the stream as a fetch does
  // (the compressed voices take whole chunks of records, never silence in between).
  virtual uint32_t stream_buffered(int32_t stream) = 0;
  // Whether a stream that does not loop has handed out all its data.
  virtual bool stream_is_drained(int32_t stream) = 0;
  // Asks for the stream to be emptied; the next fetch prepares and restarts it from its start.
  virtual void stream_request_reset(int32_t stream) = 0;
  // As the reset, but the restart begins `bytes` past the stream's start (a player's seek).
  virtual void stream_request_seek(int32_t stream, uint32_t bytes) = 0;
};

void sample_stream_access_set(SampleStreamAccess* access);
SampleStreamAccess* sample_stream_access();

}  // namespace title
