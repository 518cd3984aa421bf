// Opening a file the user named for the program to write (the log, an audio capture, screenshots,
// frame digests): only a regular file, or a name with nothing behind it yet, is written. A FIFO
// would block the open until a reader came, a folder cannot be written, and a device (/dev/full,
// a terminal) is no file to keep: each is refused with one clear reason instead.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zev {

// Why the path must not be written ("is a FIFO", "is a directory", ...), or empty when it names a
// regular file or nothing yet. A link is judged by what it points to.
std::string WriteTargetRefusal(const std::filesystem::path& file);

// Opens the file for writing, emptied or (append) kept, without ever blocking: checked first,
// opened non-blocking, checked again on what was opened. Null with the reason in *why.
std::FILE* OpenWriteTarget(const std::filesystem::path& file, bool append, std::string* why);

}  // namespace zev
