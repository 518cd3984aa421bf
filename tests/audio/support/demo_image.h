// The listen checks' set-up: a demo graph's text from content/audio/graphs, the demo ready to
// render (a sample set compiled into DIR/data and the graph assembled into DIR/IMAGE), the
// offline render of audio_render's arguments, and the check that a bad record's fault names it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tools/aobjc/aobjc.h"
#include "tools/audio_render/audio_render.h"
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

// Renders offline what audio_render would for `args` (the program name left out); *options keeps
// the parsed options for a second run. Empty frames, with the fault in *error, on failure.
inline std::vector<float> RenderArgs(const std::vector<std::string>& args, Options* options,
                                     std::string* error) {
  std::vector<char*> argv{const_cast<char*>("audio_render")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  *error = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
  if (!error->empty()) return {};
  return RenderOffline(*options, error);
}

// A record line that must not assemble, and what its fault must say.
struct RecordFault {
  const char* line;
  const char* fault;
};

// Each line, as the third line of a graph with one control, fails to assemble with a fault that
// names the file and the line and says what is wrong.
inline void ExpectRecordFaults(std::initializer_list<RecordFault> cases) {
  for (const RecordFault& c : cases) {
    SCOPED_TRACE(c.line);
    const aobjc::Result r =
        aobjc::Assemble({{"bad.txt", std::string("graph g\ncontrol c default 0\n") + c.line}});
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find("bad.txt:3"), std::string::npos) << r.errors.front();
    EXPECT_NE(r.errors.front().find(c.fault), std::string::npos) << r.errors.front();
  }
}

}  // namespace prismora::audio_render
