// A graph source of the repository assembled into a temporary "AOBJ" file for the renderer; the
// caller removes the file. The source is assembled with the test ops in when it uses one and
// without them otherwise (their rows stand over the gain and sample-length ops'); the registry
// is left as it was, so a caller rendering an image that uses them holds ScopedTestOps meanwhile.
// The name carries the process id: ctest runs the tests of one suite in parallel processes, each
// removing its own file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "tests/audio/support/op_registry_guard.h"
#include "tools/aobjc/aobjc.h"

namespace prismora::test {

// `relative` counts from the source root; the image is written as `image_name` in the
// temporary folder, whose path is returned.
inline std::string AssembleToTemporaryImage(const std::string& relative,
                                            const std::string& image_name) {
  const std::filesystem::path source = std::filesystem::path(PRISMORA_SOURCE_DIR) / relative;
  std::ifstream in(source);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const OpRegistryGuard registry;
  if (text.find("test_") != std::string::npos) {
    audio_register_test_ops();
  } else {
    audio_unregister_test_ops();
  }
  const prismora::aobjc::Result result = prismora::aobjc::Assemble({{source.string(), text}});
  EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0]);
  // The process id keeps the test processes that ctest runs side by side off each other's file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            (std::to_string(::getpid()) + "_" + image_name))
                               .string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(result.image.data()),
            static_cast<std::streamsize>(result.image.size()));
  return path;
}

}  // namespace prismora::test
