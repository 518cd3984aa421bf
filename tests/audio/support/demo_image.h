// The listen checks' set-up: a demo graph's text from content/audio/graphs, and the demo ready to
// render: a sample set compiled into DIR/data and the graph assembled into DIR/IMAGE.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/e2e.h"
#include "tools/aobjc/aobjc.h"
#include "tools/samplec/samplec.h"

namespace prismora::audio_render {

inline std::string DemoGraphText(const std::string& file) {
  std::ifstream in(std::string(PRISMORA_SOURCE_DIR) + "/content/audio/graphs/" + file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when the set compiled and the graph assembled; otherwise the first fault.
inline std::string BuildDemoImage(const std::filesystem::path& dir, const std::string& sample_set,
                                  const std::string& graph, const std::string& image) {
  std::string error;
  if (!samplec::CompileSets(
          {std::string(PRISMORA_SOURCE_DIR) + "/content/audio/samples/" + sample_set},
          (dir / "data").string(), &error)) {
    return error.empty() ? "the sample set did not compile" : error;
  }
  const aobjc::Result assembled = aobjc::Assemble({{graph, DemoGraphText(graph)}});
  if (!assembled.errors.empty()) return assembled.errors.front();
  test::WriteFile(dir / image, std::string(assembled.image.begin(), assembled.image.end()));
  return {};
}

}  // namespace prismora::audio_render
