// Collects what the process logs while a test runs, through the same sink the console overlay
// reads, so a test can assert on warnings and errors its code logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/logging/log_capture_sink.h"

namespace prismora::test {

class ScopedLogCapture {
 public:
  ScopedLogCapture();  // lines are "[category] [level] message"
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<std::string> Lines() const;
  // The lines that contain every one of the given texts.
  std::vector<std::string> Matching(const std::vector<std::string>& texts) const;
  // Every line, one per row, for failure messages.
  std::string All() const;

 private:
  std::shared_ptr<zev::LogCaptureSink> sink_;
};

}  // namespace prismora::test
