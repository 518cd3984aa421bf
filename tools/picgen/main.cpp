// picgen: renders the start-up pictures described in a source file into a folder.
//
//   picgen --out folder pictures.toml
//
// Faults print as "file:line: message" and end with status 1; a usage fault ends with status 2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gpu/device_picture.h"
#include "runtime/ui/screenshot.h"
#include "tools/picgen/picgen.h"

namespace {

bool WritePictureFile(const std::filesystem::path& file, const zev::ui::RawImage& image) {
  if (!zev::ui::WritePng(file, image)) return false;
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!zev::gpu::AddTexelChunk(&bytes, image.pixels.data(), image.width, image.height)) {
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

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
    // A small PNG for every other reader, with the texels the renderer maps at start-up beside
    // its image: nothing is decoded at start-up.
    const zev::ui::RawImage image = prismora::picgen::RenderPicture(spec);
    if (!WritePictureFile(file, image)) {
      std::fprintf(stderr, "%s: cannot be written\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
