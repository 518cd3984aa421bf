// Keeps the most recent formatted log lines for the console overlay. Writing a line copies it
// into a slot of the ring made at construction, so a line of up to kInlineText bytes allocates
// nothing (a game at the debug level writes several a frame); only a longer one takes heap
// memory, for its slot's overflow text.
#pragma once

#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace zev {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;
  static constexpr size_t kInlineText = 240;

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
  struct Slot {
    int32_t level = 2;
    uint32_t length = 0;      // of the text; past kInlineText it is held in `overflow`
    std::string logger_name;  // category names fit the string's own storage
    std::string overflow;
  };
  Entry ToEntry(size_t slot) const;

  std::unique_ptr<Slot[]> ring_;
  // kInlineText bytes of each slot's text, left unwritten until a line lands there: the system
  // maps its pages as lines arrive.
  std::unique_ptr<char[]> text_;
  uint64_t head_ = 0;
  uint64_t count_ = 0;
  uint64_t sequence_ = 0;
  mutable std::mutex lock_;
};

}  // namespace zev
