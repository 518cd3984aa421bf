/*
 * Registers a sink for the object's lifetime; Matching and All both go through Lines, so each call
 * reads the sink afresh.
 */
#include "tests/support/log_capture.h"

#include "runtime/logging/log_sinks.h"

namespace prismora::test {

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<zev::LogCaptureSink>()) {
  zev::AddSink(sink_);
  sink_->set_pattern("[%n] [%l] %v");
}

ScopedLogCapture::~ScopedLogCapture() { zev::RemoveSink(sink_); }

std::vector<std::string> ScopedLogCapture::Lines() const {
  std::vector<std::string> lines;
  for (auto& entry : sink_->Read().lines) lines.push_back(std::move(entry.text));
  return lines;
}

std::vector<std::string> ScopedLogCapture::Matching(const std::vector<std::string>& texts) const {
  std::vector<std::string> found;
  for (auto& line : Lines()) {
    // Stays true when no texts are given, so an empty list returns every line; texts may match in
    // any order or overlap.
    bool all = true;
    for (const auto& t : texts) all = all && line.find(t) != std::string::npos;
    if (all) found.push_back(std::move(line));
  }
  return found;
}

std::string ScopedLogCapture::All() const {
  std::string text;
  // The last line ends in a newline too.
  for (const auto& line : Lines()) text += line + "\n";
  return text;
}

}  // namespace prismora::test
