// Reading a whole file that came from outside (a configuration file, an input timeline, a cache
// entry) without trusting it: only a regular file is opened, so a folder, a device or a FIFO is
// refused by name instead of hanging or filling memory, and a file over the caller's cap is
// refused before any byte is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zev {

struct BoundedRead {
  bool ok = false;
  std::string bytes;  // the whole file when ok
  // Why not, when not ok: "is a directory", "is 70000000 bytes, over the cap of 67108864",
  // "cannot be opened: Permission denied", and so on.
  std::string why;
  // The file's kind, when it is not a regular file ("a directory", "a character device", ...).
  std::string kind;
  // Whether it was refused for holding more than the cap.
  bool too_large = false;
};

// What a file of that st_mode is, for a message: "a directory", "a FIFO", "a character device"...
const char* FileKindName(unsigned mode);

BoundedRead ReadBoundedFile(const std::filesystem::path& file, uint64_t max_bytes);

}  // namespace zev
