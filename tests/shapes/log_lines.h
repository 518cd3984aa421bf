// Warning lines of the renderer's log written while it lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/logging.h"

namespace prismora::test::shapes {

class LogLines {
 public:
  LogLines() : sink_(std::make_shared<zev::LogCaptureSink>()) { zev::AddSink(sink_); }
  ~LogLines() { zev::RemoveSink(sink_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // The lines that contain `text`.
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& e : sink_->Read().lines) {
      if (e.text.find(text) != std::string::npos) out.push_back(e.text);
    }
    return out;
  }

 private:
  std::shared_ptr<zev::LogCaptureSink> sink_;
};

}  // namespace prismora::test::shapes
