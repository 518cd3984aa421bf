/*
 * Formats each log line and stores it in a fixed ring, where the newest overwrites the oldest once
 * all slots are used. Writers and readers share the ring, its text block and the counters under
 * lock_; readers get copies, which later lines cannot change.
 */
#include "runtime/logging/log_capture_sink.h"

#include <cstring>

namespace zev {

LogCaptureSink::LogCaptureSink()
    : ring_(new Slot[kCapacity]), text_(new char[kCapacity * kInlineText]) {}

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  size_t length = formatted.size();
  while (length > 0 && (formatted[length - 1] == '\r' || formatted[length - 1] == '\n')) {
    --length;
  }

  // Taken after formatting, so readers do not wait for that work.
  std::lock_guard lock(lock_);
  Slot& slot = ring_[head_];
  slot.level = static_cast<int32_t>(msg.level);
  slot.logger_name.assign(msg.logger_name.data(), msg.logger_name.size());
  slot.length = static_cast<uint32_t>(length);
  if (length <= kInlineText) {
    std::memcpy(text_.get() + head_ * kInlineText, formatted.data(), length);
  } else {
    slot.overflow.assign(formatted.data(), length);
  }
  head_ = (head_ + 1) & (kCapacity - 1);
  // Stops at kCapacity while sequence_ goes on, so a reader can still tell that lines arrived.
  if (count_ <= kCapacity - 1) ++count_;
  ++sequence_;
}

LogCaptureSink::Snapshot LogCaptureSink::Read() const {
  std::lock_guard lock(lock_);
  Snapshot snap;
  snap.count = count_;
  snap.sequence = sequence_;
  snap.lines.reserve(count_);
  // With 2048 slots and head_ at 5, a full ring starts at 5, the next slot to be overwritten; with
  // only 5 lines it starts at 0. The mask needs a power of two.
  const uint64_t first = (head_ + kCapacity - count_) & (kCapacity - 1);
  for (uint64_t i = 0; i < count_; ++i) snap.lines.push_back(ToEntry((first + i) & (kCapacity - 1)));
  return snap;
}

uint64_t LogCaptureSink::head() const {
  std::lock_guard lock(lock_);
  return head_;
}

uint64_t LogCaptureSink::count() const {
  std::lock_guard lock(lock_);
  return count_;
}

uint64_t LogCaptureSink::sequence() const {
  std::lock_guard lock(lock_);
  return sequence_;
}

LogCaptureSink::Entry LogCaptureSink::entry(size_t slot) const {
  std::lock_guard lock(lock_);
  return ToEntry(slot & (kCapacity - 1));
}

LogCaptureSink::Entry LogCaptureSink::ToEntry(size_t at) const {
  const Slot& slot = ring_[at];
  Entry e;
  e.level = slot.level;
  e.logger_name = slot.logger_name;
  // The length decides where the text is: a short line leaves an older line's overflow in the
  // slot.
  if (slot.length <= kInlineText) {
    e.text.assign(text_.get() + at * kInlineText, slot.length);
  } else {
    e.text = slot.overflow;
  }
  return e;
}

}  // namespace zev
