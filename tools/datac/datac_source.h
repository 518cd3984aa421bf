// The source side of the content compiler: TOML tables, one object each, turned into one data
// module image. Every fault is reported as "file:line: message"; any fault means no image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/datamodule/data_types.h"

namespace datac {

struct SourceText {
  std::string name;            // shown in messages
  std::string text;
  std::filesystem::path dir;   // where `{ file = ... }` texts are looked up
};

struct CompileOptions {
  std::uint32_t format = 2;  // 2 scrambled (shipped), 1 plain
};

struct CompileResult {
  bool ok = false;
  std::vector<std::uint8_t> image;
  std::vector<std::string> errors;
  std::uint32_t symbol_count = 0;
};

// Compiles in-memory sources (in the given order) into one image, against the title's loader
// state, or against `state` when given (tests of other schemas).
CompileResult Compile(const std::vector<SourceText>& sources, const CompileOptions& options,
                      const title::LoaderState* state = nullptr);
// Reads the files, then Compile. An unreadable file is an error of its own.
CompileResult CompileFiles(const std::vector<std::filesystem::path>& files, const CompileOptions& options);
// The .toml sources under a folder, recursively, sorted so every build compiles them in one order.
std::vector<std::filesystem::path> SourceFilesIn(const std::filesystem::path& folder);
// The image compiled from every source under a folder with the default options (empty when the
// sources have errors).
std::vector<std::uint8_t> CompileFolder(const std::filesystem::path& folder);

// Classes whose objects place their shape themselves: the only ones a "placed" shape may name.
bool ClassPlacesOwnShape(const std::string& name);

}  // namespace datac
