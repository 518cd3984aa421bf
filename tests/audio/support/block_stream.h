// A stream as the ADPCM cursors see it: the bytes of `data` handed out in order, whole or not at
// all, with only `buffered` of them there so far. A reset or a seek is pending until the test
// carries it out (Serve); a seek then hands out from its byte on.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/base/stream_access.h"

namespace prismora::test {

class BlockStream final : public title::SampleStreamAccess {
 public:
  explicit BlockStream(std::vector<uint8_t> data) : data_(std::move(data)) {
    buffered = data_.size();
    title::sample_stream_access_set(this);
  }
  ~BlockStream() override { title::sample_stream_access_set(nullptr); }
  const uint8_t* stream_fetch(int32_t, uint32_t bytes) override {
    return stream_fetch_whole(0, bytes);
  }
  const uint8_t* stream_fetch_whole(int32_t, uint32_t bytes) override {
    out_.assign(bytes, 0);
    starved_ = read + bytes > buffered;
    if (!starved_) {
      std::memcpy(out_.data(), data_.data() + read, bytes);
      read += bytes;
    }
    return out_.data();
  }
  bool stream_has_data(int32_t) override { return !starved_; }
  uint32_t stream_buffered(int32_t) override { return static_cast<uint32_t>(buffered - read); }
  bool stream_is_drained(int32_t) override { return false; }
  void stream_request_reset(int32_t) override {
    reset_pending = true;
    seek_to = 0;
  }
  void stream_request_seek(int32_t, uint32_t bytes) override {
    reset_pending = true;
    seek_to = bytes;
  }
  bool stream_reset_pending(int32_t) override { return reset_pending; }
  // Carries out a pending reset or seek, as the streamer's service does.
  void Serve() {
    if (!reset_pending) return;
    reset_pending = false;
    read = seek_to;
  }

  size_t read = 0;
  size_t buffered = 0;
  bool reset_pending = false;
  uint32_t seek_to = 0;

 private:
  std::vector<uint8_t> data_;
  std::vector<uint8_t> out_;
  bool starved_ = false;
};

}  // namespace prismora::test
