// fontc: compiles the stroke font's source into the C++ glyph table and the code header, and
// renders a preview sheet.
//
//   fontc --codes codes.txt [--table-header h] [--table-source cpp] [--codes-header h]
//         [--preview sheet.png [--sample sample.txt]] glyph-file...
//
// With no output named it only checks the source. Faults print as "file:line: message" and end
// with status 1; a usage fault ends with status 2.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fontc/font_preview.h"
#include "tools/fontc/font_source.h"
#include "tools/fontc/font_writer.h"

namespace {

using namespace prismora::fontc;

int Usage(const char* problem) {
  std::fprintf(stderr,
               "fontc: %s\nusage: fontc --codes codes.txt [--table-header h] [--table-source cpp] "
               "[--codes-header h] [--preview sheet.png [--sample sample.txt]] glyph-file...\n",
               problem);
  return 2;
}

// Sample lines: UTF-8 text with {NAME} tags.
bool ReadSample(const std::string& path, const CodeMap& codes, std::vector<std::string>& lines) {
  FontInput input;
  auto error = ReadFontInput(path, {}, input);
  if (!error) error = TextFileToCodes(input.codes, codes, lines);
  if (error) {
    std::fprintf(stderr, "%s\n", error->ToString().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string codes_path, table_header, table_source, codes_header, preview, sample;
  std::vector<std::string> glyph_paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--codes") ok = value(codes_path);
    else if (arg == "--table-header") ok = value(table_header);
    else if (arg == "--table-source") ok = value(table_source);
    else if (arg == "--codes-header") ok = value(codes_header);
    else if (arg == "--preview") ok = value(preview);
    else if (arg == "--sample") ok = value(sample);
    else if (arg.rfind("--", 0) == 0) return Usage(("unknown option " + arg).c_str());
    else glyph_paths.push_back(arg);
    if (!ok) return Usage(("missing value after " + arg).c_str());
  }
  if (codes_path.empty()) return Usage("no --codes file");
  if (glyph_paths.empty()) return Usage("no glyph files");
  if (!sample.empty() && preview.empty()) return Usage("--sample needs --preview");

  FontInput input;
  Font font;
  auto error = ReadFontInput(codes_path, glyph_paths, input);
  if (!error) error = CompileFont(input, font);
  if (error) {
    std::fprintf(stderr, "%s\n", error->ToString().c_str());
    return 1;
  }

  struct Output {
    const std::string& path;
    std::string text;
  };
  const Output outputs[] = {
      {table_header, table_header.empty() ? "" : GlyphTableHeader(font)},
      {table_source, table_source.empty() ? "" : GlyphTableSource(font)},
      {codes_header, codes_header.empty() ? "" : GlyphCodesHeader(font)},
  };
  for (const Output& output : outputs) {
    if (!output.path.empty() && !WriteIfChanged(output.path, output.text)) {
      std::fprintf(stderr, "%s: cannot write the file\n", output.path.c_str());
      return 1;
    }
  }

  if (!preview.empty()) {
    std::vector<std::string> lines;
    if (!sample.empty() && !ReadSample(sample, font.codes, lines)) return 1;
    std::string problem;
    if (!WritePreviewSheet(font, lines, preview, problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
  }
  return 0;
}
