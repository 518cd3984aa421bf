#include "runtime/gpu/gl/gl_shader_storage.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "runtime/base/atomic_file.h"
#include "runtime/base/bounded_read.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/gpu/device_backend.h"
#include "runtime/logging/logging.h"

namespace zev::gpu::gl {
namespace {

// Entry layout, little-endian as written by this machine: magic, source hash, binary format,
// driver length, binary length, binary checksum, then the driver text and the binary.
constexpr char kMagic[8] = {'Z', 'E', 'V', 'P', 'B', 'I', 'N', '1'};
constexpr size_t kHeaderSize = 8 + 8 + 4 + 4 + 4 + 8;
// Larger than any program binary a driver hands out; guards against a corrupt length field.
constexpr uint32_t kMaxBinary = 64u << 20;
constexpr uint32_t kMaxDriver = 4096;

template <typename T>
void Put(std::string* out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out->append(bytes, sizeof(T));
}
template <typename T>
T Get(std::string_view in, size_t at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof(T));
  return value;
}

// A refusal record beside an entry: the driver that refused the program and how many times.
constexpr uint64_t kMaxRefusalRecord = kMaxDriver + 32;
// A program the driver refused this often, each time just after it had stored it, is never
// stored for that driver again: its binaries do not survive a restart, and storing them only
// costs a link and a refusal at every start.
constexpr uint32_t kRefusalsBeforeGivingUp = 2;

uint64_t Checksum(const uint8_t* data, size_t size) {
  return HashShaderSource(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

uint64_t HashShaderSource(std::string_view text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

bool ShaderStorage::Open(const std::filesystem::path& cache_root, uint32_t title_id) {
  const std::filesystem::path folder = cache_root / "shaders" / fmt::format("{:08X}", title_id);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::lock_guard<std::mutex> lock(mutex_);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Shader storage: cannot create '{}': {}",
                  text::Quote(path_to_utf8(folder)),
                  ec ? ec.message() : std::string("not a folder"));
    folder_.clear();
    return false;
  }
  folder_ = folder;
  ZEV_LOG_INFO(GpuLogCategory(), "Shader storage: '{}'", text::Quote(path_to_utf8(folder_)));
  return true;
}

bool ShaderStorage::is_open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !folder_.empty();
}

std::filesystem::path ShaderStorage::EntryPath(uint64_t source_hash) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return EntryPathLocked(source_hash);
}

std::filesystem::path ShaderStorage::EntryPathLocked(uint64_t source_hash) const {
  if (folder_.empty()) return {};
  return folder_ / fmt::format("{:016X}.bin", source_hash);
}

std::optional<ShaderStorage::Entry> ReadShaderEntry(std::string_view bytes, uint64_t source_hash,
                                                    std::string_view driver,
                                                    std::string_view* why) {
  auto refuse = [why](std::string_view reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    return refuse("not a program binary entry");
  }
  const auto hash = Get<uint64_t>(bytes, 8);
  const auto format = Get<uint32_t>(bytes, 16);
  const auto driver_size = Get<uint32_t>(bytes, 20);
  const auto binary_size = Get<uint32_t>(bytes, 24);
  const auto checksum = Get<uint64_t>(bytes, 28);
  if (driver_size > kMaxDriver || binary_size > kMaxBinary || binary_size == 0 ||
      bytes.size() != kHeaderSize + driver_size + binary_size) {
    return refuse("truncated or wrong sizes");
  }
  if (hash != source_hash) return refuse("made from other sources");
  if (bytes.substr(kHeaderSize, driver_size) != driver) return refuse("made by another driver");
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + kHeaderSize + driver_size);
  if (Checksum(data, binary_size) != checksum) return refuse("checksum mismatch");
  ShaderStorage::Entry entry;
  entry.format = format;
  entry.binary.assign(data, data + binary_size);
  return entry;
}

std::optional<ShaderStorage::Entry> ShaderStorage::Load(uint64_t source_hash,
                                                        std::string_view driver) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (folder_.empty()) return std::nullopt;
  const std::filesystem::path path = EntryPathLocked(source_hash);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  // The size is checked against the largest entry before the file is read, so a corrupt or
  // foreign file in the folder costs no more than that.
  const BoundedRead read = ReadBoundedFile(path, kHeaderSize + kMaxDriver + kMaxBinary);
  if (!read.ok) {
    DiscardLocked(source_hash, read.why);
    return std::nullopt;
  }
  std::string_view why;
  auto entry = ReadShaderEntry(read.bytes, source_hash, driver, &why);
  if (!entry) {
    DiscardLocked(source_hash, why);
    return std::nullopt;
  }
  ++counts_.loaded;
  return entry;
}

std::filesystem::path ShaderStorage::RefusalPathLocked(uint64_t source_hash) const {
  if (folder_.empty()) return {};
  return folder_ / fmt::format("{:016X}.refused", source_hash);
}

uint32_t ShaderStorage::RefusalsLocked(uint64_t source_hash, std::string_view driver) const {
  const BoundedRead read = ReadBoundedFile(RefusalPathLocked(source_hash), kMaxRefusalRecord);
  if (!read.ok) return 0;
  const size_t line_end = read.bytes.find('\n');
  if (line_end == std::string::npos || std::string_view(read.bytes).substr(0, line_end) != driver) {
    return 0;  // another driver's refusals say nothing about this one
  }
  uint32_t count = 0;
  for (size_t i = line_end + 1; i < read.bytes.size() && read.bytes[i] >= '0' && read.bytes[i] <= '9';
       ++i) {
    count = std::min<uint32_t>(count * 10 + static_cast<uint32_t>(read.bytes[i] - '0'), 1000);
  }
  return count;
}

void ShaderStorage::Refused(uint64_t source_hash, std::string_view driver) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (folder_.empty()) return;
  DiscardLocked(source_hash, "refused by the driver");
  const uint32_t refusals = RefusalsLocked(source_hash, driver) + 1;
  // Losing this record only costs one more refusal later, so a failed write is not reported.
  WriteFileAtomically(RefusalPathLocked(source_hash),
                      fmt::format("{}\n{}\n", driver, refusals));
  if (refusals == kRefusalsBeforeGivingUp) {
    ZEV_LOG_INFO(GpuLogCategory(),
                 "Shader storage: the driver refused program {:016X} again; it is no longer "
                 "stored for this driver", source_hash);
  }
}

bool ShaderStorage::Store(uint64_t source_hash, std::string_view driver, const Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (folder_.empty()) return false;
  if (RefusalsLocked(source_hash, driver) >= kRefusalsBeforeGivingUp) return false;
  if (entry.binary.empty() || entry.binary.size() > kMaxBinary || driver.size() > kMaxDriver) {
    return false;
  }
  std::string bytes(kMagic, sizeof(kMagic));
  Put<uint64_t>(&bytes, source_hash);
  Put<uint32_t>(&bytes, entry.format);
  Put<uint32_t>(&bytes, static_cast<uint32_t>(driver.size()));
  Put<uint32_t>(&bytes, static_cast<uint32_t>(entry.binary.size()));
  Put<uint64_t>(&bytes, Checksum(entry.binary.data(), entry.binary.size()));
  bytes.append(driver);
  bytes.append(reinterpret_cast<const char*>(entry.binary.data()), entry.binary.size());
  const std::filesystem::path path = EntryPathLocked(source_hash);
  if (!WriteFileAtomically(path, bytes)) {
    ZEV_LOG_WARN(GpuLogCategory(), "Shader storage: cannot write '{}'",
                 text::Quote(path_to_utf8(path)));
    return false;
  }
  ++counts_.stored;
  return true;
}

void ShaderStorage::Discard(uint64_t source_hash, std::string_view why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!folder_.empty()) DiscardLocked(source_hash, why);
}

void ShaderStorage::DiscardLocked(uint64_t source_hash, std::string_view why) {
  const std::filesystem::path path = EntryPathLocked(source_hash);
  // Routine for a cache (a driver update, a full disk) and nothing a player acts on: said once
  // per run in the log, the rest at debug level.
  if (counts_.discarded == 0) {
    ZEV_LOG_INFO(GpuLogCategory(),
                 "Shader storage: discarding '{}' ({}); the program is linked again (further "
                 "discards of this run are logged at debug level)",
                 text::Quote(path_to_utf8(path)), why);
  } else {
    ZEV_LOG_DEBUG(GpuLogCategory(),
                  "Shader storage: discarding '{}' ({}); the program is linked again",
                  text::Quote(path_to_utf8(path)), why);
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  ++counts_.discarded;
}

ShaderStorage::Counts ShaderStorage::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

}  // namespace zev::gpu::gl
