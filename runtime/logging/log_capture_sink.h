// Keeps the most recent formatted log lines for the console overlay. Writing a line moves it
// into a preallocated slot; the ring never grows.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace zev {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;

  struct Entry {
    int32_t level = 2;  // spdlog level; 2 is info
    std::string logger_name;
    std::string text;
  };

  // A copy of the state a reader needs, taken under the sink's lock.
  struct Snapshot {
    std::vector<Entry> lines;  // oldest first
    uint64_t count = 0;
    uint64_t sequence = 0;
  };

  LogCaptureSink();

  Snapshot Read() const;
  uint64_t head() const;
  uint64_t count() const;
  uint64_t sequence() const;
  Entry entry(size_t slot) const;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::unique_ptr<std::array<Entry, kCapacity>> ring_;
  uint64_t head_ = 0;
  uint64_t count_ = 0;
  uint64_t sequence_ = 0;
  mutable std::mutex lock_;
};

}  // namespace zev
