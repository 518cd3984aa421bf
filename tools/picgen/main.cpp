// picgen: renders the start-up pictures described in a source file into a folder.
//
//   picgen --out folder pictures.toml
//
// Faults print as "file:line: message" and end with status 1; a usage fault ends with status 2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/ui/screenshot.h"
#include "tools/picgen/picgen.h"

int main(int argc, char** argv) {
  std::string out;
  std::string source;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (source.empty() && argv[i][0] != '-') {
      source = argv[i];
    } else {
      std::fprintf(stderr, "picgen: unexpected argument '%s'\nusage: picgen --out folder source\n",
                   argv[i]);
      return 2;
    }
  }
  if (out.empty() || source.empty()) {
    std::fprintf(stderr, "usage: picgen --out folder source\n");
    return 2;
  }
  std::vector<prismora::picgen::PictureSpec> pictures;
  if (auto error = prismora::picgen::ReadPictures(source, pictures)) {
    std::fprintf(stderr, "%s\n", error->ToString().c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const auto& spec : pictures) {
    const std::filesystem::path file = std::filesystem::path(out) / spec.file;
    // Stored unpacked: the renderer reads these at every start, and inflating them was most of
    // its start-up time.
    if (!zev::ui::WritePng(file, prismora::picgen::RenderPicture(spec),
                           zev::ui::PngPacking::kStored)) {
      std::fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
