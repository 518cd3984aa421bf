#include "runtime/logging/log_capture_sink.h"

namespace zev {

LogCaptureSink::LogCaptureSink() : ring_(std::make_unique<std::array<Entry, kCapacity>>()) {}

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string name(msg.logger_name.data(), msg.logger_name.size());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string text(formatted.data(), formatted.size());
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();

  std::lock_guard lock(lock_);
  (*ring_)[head_] = Entry{static_cast<int32_t>(msg.level), std::move(name), std::move(text)};
  head_ = (head_ + 1) & (kCapacity - 1);
  if (count_ <= kCapacity - 1) ++count_;
  ++sequence_;
}

LogCaptureSink::Snapshot LogCaptureSink::Read() const {
  std::lock_guard lock(lock_);
  Snapshot snap;
  snap.count = count_;
  snap.sequence = sequence_;
  snap.lines.reserve(count_);
  const uint64_t first = (head_ + kCapacity - count_) & (kCapacity - 1);
  for (uint64_t i = 0; i < count_; ++i) snap.lines.push_back((*ring_)[(first + i) & (kCapacity - 1)]);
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
  return (*ring_)[slot & (kCapacity - 1)];
}

}  // namespace zev
