#pragma once

#include <filesystem>
#include <string_view>

namespace zev {

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it over
// the target, so a crash leaves either the old file or the new one, never a mix. Creates the
// parent folder. Returns false (the old file untouched) on any failure.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zev
