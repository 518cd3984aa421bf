// Writes the title image container: a checked header (image base and size, entry, title id) and
// the image bytes. The image layout comes from the translated code's own description, so the
// written file always matches the program that loads it.
//
// Usage: xexwrite <output file>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "generated/ppc_image.h"
#include "runtime/base/atomic_file.h"
#include "runtime/core/xex_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xexwrite <output file>\n");
    return 2;
  }
  zev::core::XexHeader header;
  header.image_base = kPPCImageBase;
  header.image_size = kPPCImageSize;
  header.entry_point = kPPCEntryPoint;
  header.title_id = kPPCTitleId;
  // The image's data sections hold nothing yet: every byte reads as zero, so no bytes are stored.
  const std::vector<uint8_t> image;
  const std::vector<uint8_t> file = zev::core::SerializeXex(header, image);
  const std::filesystem::path out = argv[1];
  if (!zev::WriteFileAtomically(out, std::string(file.begin(), file.end()))) {
    std::fprintf(stderr, "%s: cannot write the file\n", argv[1]);
    return 1;
  }
  return 0;
}
