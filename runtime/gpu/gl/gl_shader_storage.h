// The title's store of linked program binaries, one file per program under
// <cache root>/shaders/<title id>/. An entry is only used by the driver that wrote it and for the
// exact sources it was linked from; anything else is discarded so the program is linked again.
// Discards are routine for a cache and logged once per run at info level.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::gpu::gl {

class ShaderStorage {
 public:
  struct Entry {
    uint32_t format = 0;  // the driver's binary format
    std::vector<uint8_t> binary;
  };
  struct Counts {
    uint32_t loaded = 0;
    uint32_t stored = 0;
    uint32_t discarded = 0;
  };

  // Uses (creating it when needed) the title's folder under cache_root. False, logged, when the
  // folder cannot be made; the storage then stays closed and every program is linked from source.
  bool Open(const std::filesystem::path& cache_root, uint32_t title_id);
  bool is_open() const;
  std::filesystem::path EntryPath(uint64_t source_hash) const;

  // The entry for these sources written by this driver, or none. A corrupt or foreign entry is
  // deleted (and logged) and gives none.
  std::optional<Entry> Load(uint64_t source_hash, std::string_view driver);
  // Replaces the entry atomically. False, logged, when it cannot be written; false, silently,
  // for a program this driver has refused twice (Refused).
  bool Store(uint64_t source_hash, std::string_view driver, const Entry& entry);
  // Deletes an entry although it looked sound.
  void Discard(uint64_t source_hash, std::string_view why);
  // Deletes an entry the driver refused and counts the refusal for this driver in a record
  // beside it (<hash>.refused); a program refused twice is not stored for that driver again.
  void Refused(uint64_t source_hash, std::string_view driver);

  Counts counts() const;

 private:
  std::filesystem::path EntryPathLocked(uint64_t source_hash) const;
  void DiscardLocked(uint64_t source_hash, std::string_view why);
  std::filesystem::path RefusalPathLocked(uint64_t source_hash) const;
  // How often this driver refused the program (0 without a record, or one of another driver).
  uint32_t RefusalsLocked(uint64_t source_hash, std::string_view driver) const;

  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  Counts counts_;
};

// The entry that the bytes of an entry file hold, when they are sound, were made from these
// sources and by this driver; otherwise none, with why set to the reason (a static text).
std::optional<ShaderStorage::Entry> ReadShaderEntry(std::string_view bytes, uint64_t source_hash,
                                                    std::string_view driver,
                                                    std::string_view* why);

// 64-bit FNV-1a, continued from `seed` (the hash of the sources that make a program).
uint64_t HashShaderSource(std::string_view text, uint64_t seed = 0xCBF29CE484222325ull);

}  // namespace zev::gpu::gl
