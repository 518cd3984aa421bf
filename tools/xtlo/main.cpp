// xtlo: compiles the language strings into the string file and the title's headers, or checks a
// string file with the title's reader.
//
//   xtlo --strings <folder> --fixed fixed.toml --codes codes.txt --out strings.xtlo
//        [--id-header h] [--key-header h] [--fixed-header h] glyph-file...
//   xtlo --check strings.xtlo
//
// Faults print as "file:line: message" and end with status 1; a usage fault ends with status 2.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fontc/font_source.h"
#include "tools/fontc/font_writer.h"
#include "tools/xtlo/xtlo_check.h"
#include "tools/xtlo/xtlo_source.h"
#include "tools/xtlo/xtlo_writer.h"

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "xtlo: %s\nusage: xtlo --strings folder --fixed fixed.toml --codes codes.txt --out file "
               "[--id-header h] [--key-header h] [--fixed-header h] glyph-file...\n       xtlo --check file\n",
               problem.c_str());
  return 2;
}

int Check(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s:0: cannot be read\n", path.c_str());
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const xtlo::CheckResult result = xtlo::CheckStringFile(bytes);
  // The listing is printed whether or not the file passed; the exit status carries the verdict.
  for (const std::string& line : result.lines) std::printf("%s: %s\n", path.c_str(), line.c_str());
  return result.ok ? 0 : 1;
}

}  // namespace

// Parses all arguments first, then either checks one file or runs the compile steps in order: font
// input, font, string input, strings, outputs. The outputs are written only after the steps before
// them have succeeded, so a source fault leaves existing files as they were.
int main(int argc, char** argv) {
  std::string folder, fixed, codes, out, id_header, key_header, fixed_header, check;
  std::vector<std::string> glyph_paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Stepping i here makes the loop skip the value: with --out at index 3, the path is taken from
    // 4 and the loop goes on at 5. The next argument is taken as it stands, even one that starts
    // with two dashes.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--strings") ok = value(folder);
    else if (arg == "--fixed") ok = value(fixed);
    else if (arg == "--codes") ok = value(codes);
    else if (arg == "--out") ok = value(out);
    else if (arg == "--id-header") ok = value(id_header);
    else if (arg == "--key-header") ok = value(key_header);
    else if (arg == "--fixed-header") ok = value(fixed_header);
    else if (arg == "--check") ok = value(check);
    else if (arg.rfind("--", 0) == 0) return Usage("unknown option " + arg);
    else glyph_paths.push_back(arg);
    if (!ok) return Usage("missing value after " + arg);
  }
  // A check wins over the compile options, which are then ignored; an empty value counts as not
  // given.
  if (!check.empty()) return Check(check);
  if (folder.empty() || fixed.empty() || codes.empty() || out.empty()) {
    return Usage("--strings, --fixed, --codes and --out are needed");
  }
  if (glyph_paths.empty()) return Usage("no glyph files");

  prismora::fontc::FontInput font_input;
  prismora::fontc::Font font;
  xtlo::StringInput input;
  xtlo::StringSources sources;
  // The font comes first because CompileStrings checks the texts against it. Each later step runs
  // only while error is empty, so the first fault is the one printed.
  auto error = prismora::fontc::ReadFontInput(codes, glyph_paths, font_input);
  if (!error) error = prismora::fontc::CompileFont(font_input, font);
  if (!error) error = xtlo::ReadStringInput(folder, fixed, input);
  if (!error) error = xtlo::CompileStrings(input, font, sources);
  if (error) {
    std::fprintf(stderr, "%s\n", error->ToString().c_str());
    return 1;
  }
  const std::vector<uint8_t> file = xtlo::BuildStringFile(sources);
  // path refers to main's own strings, which outlive the array. A header without a path gets empty
  // bytes and is skipped below, so its text is not built.
  struct Output {
    const std::string& path;
    std::string bytes;
  };
  const Output outputs[] = {{out, std::string(file.begin(), file.end())},
                            {id_header, id_header.empty() ? "" : xtlo::StringIdHeader(sources)},
                            {key_header, key_header.empty() ? "" : xtlo::KeyTableHeader(sources)},
                            {fixed_header, fixed_header.empty() ? "" : xtlo::FixedTextHeader(sources)}};
  for (const Output& output : outputs) {
    if (output.path.empty()) continue;
    // Files go out in list order and a failure stops at once, with no undoing of the ones before
    // it.
    if (!prismora::fontc::WriteIfChanged(output.path, output.bytes)) {
      std::fprintf(stderr, "%s:0: cannot be written\n", output.path.c_str());
      return 1;
    }
  }
  return 0;
}
