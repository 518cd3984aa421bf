// Collects the log lines of one category while a test runs.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/logging/log_sinks.h"

namespace zev::test_support {

// Listens to the log from construction to destruction and keeps the text of lines whose logger
// name equals the category. The sink is shared with the logging side, which feeds it, while the
// test reads copies through lines() and Contains(). Copying is disabled because each object
// removes its own sink exactly once.
class LogLines {
 public:
  explicit LogLines(std::string category) : sink_(std::make_shared<Sink>(std::move(category))) {
    RegisterLogCategory(sink_->category);
    AddSink(sink_);
  }
  ~LogLines() { RemoveSink(sink_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->lines;
  }
  // Whether some line holds every one of the texts.
  bool Contains(std::initializer_list<std::string> texts) const {
    for (const auto& line : lines()) {
      if (std::all_of(texts.begin(), texts.end(),
                      [&](const std::string& t) { return line.find(t) != std::string::npos; })) {
        return true;
      }
    }
    return false;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    explicit Sink(std::string c) : category(std::move(c)) {}
    void sink_it_(const spdlog::details::log_msg& msg) override {
      if (std::string_view(msg.logger_name.data(), msg.logger_name.size()) != category) return;
      // The base class already serialises writers with its own mutex, but lines() reads without
      // taking that one, so the vector needs a lock both sides use.
      std::lock_guard lock(lines_mutex);
      lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
    const std::string category;
    mutable std::mutex lines_mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace zev::test_support
