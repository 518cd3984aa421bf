#include "runtime/online/profile_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "runtime/base/bounded_read.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_log.h"

namespace zev::online {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kTempPrefix = ".";
// A profile.toml holds five short fields. A file far larger than that is still read, so that a
// long line of junk costs only its own line; past this it is no profile and is set aside unread.
constexpr uintmax_t kProfileFileMaxBytes = 4u << 20;
// Past this many bad lines a file is plainly not one the store wrote; the rest are counted into
// one closing line instead of filling the log (the config reader keeps the same bound).
constexpr size_t kMaxListedBadLines = 100;

std::atomic<uint64_t> temp_counter{0};
std::atomic<DurableWriteHook> durable_write_hook{nullptr};

void BeforeStep(DurableWriteStep step, const fs::path& target) {
  if (const DurableWriteHook hook = durable_write_hook.load(std::memory_order_acquire)) {
    hook(step, target);
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<std::string_view> SplitLines(const std::vector<uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

namespace {

// The names of the files the store writes.
bool IsStoreFileName(std::string_view name) {
  if (name == "profile.toml" || name == "leaderboards.txt" || name == "achievements.txt") {
    return true;
  }
  // A settings record: eight upper-case hex digits and ".bin", as SettingPath writes it.
  return name.size() == 12 && name.ends_with(".bin") &&
         std::all_of(name.begin(), name.begin() + 8,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsStoreTemporaryName(const std::string& file_name) {
  // "." + the target's name + "." + process id + "." + count + ".tmp", as WriteFileDurably
  // writes it; a user's own ".notes.tmp" is none of the store's.
  std::string_view name = file_name;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  name.remove_prefix(std::string_view(kTempPrefix).size());
  name.remove_suffix(std::string_view(kTempSuffix).size());
  const size_t count_dot = name.rfind('.');
  if (count_dot == std::string_view::npos || !AllDigits(name.substr(count_dot + 1))) return false;
  name = name.substr(0, count_dot);
  const size_t pid_dot = name.rfind('.');
  if (pid_dot == std::string_view::npos || !AllDigits(name.substr(pid_dot + 1))) return false;
  return IsStoreFileName(name.substr(0, pid_dot));
}

bool WriteFileDurably(const fs::path& target, const std::vector<uint8_t>& bytes,
                      std::string* why) {
  const fs::path folder = target.parent_path();
  const fs::path temp =
      folder / fmt::format("{}{}.{}.{}{}", kTempPrefix, target.filename().string(),
                           static_cast<long>(::getpid()), temp_counter.fetch_add(1), kTempSuffix);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes);
  if (written) BeforeStep(DurableWriteStep::kFlush, target);
  if (!written || ::fsync(fd) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    *why = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  BeforeStep(DurableWriteStep::kRename, target);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    *why = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is only durable once the folder's entry is on the disk.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void SetDurableWriteHook(DurableWriteHook hook) {
  durable_write_hook.store(hook, std::memory_order_release);
}

ProfileStore::ProfileStore(fs::path user_data_root) : root_(std::move(user_data_root)) {}

fs::path ProfileStore::ProfileFolder(uint64_t xuid) const {
  return ProfilesFolder() / XuidFolderName(xuid);
}

fs::path ProfileStore::SettingPath(uint64_t xuid, uint32_t id) const {
  return ProfileFolder(xuid) / "settings" / fmt::format("{:08X}.bin", id);
}

void RemoveStoreLeftovers(const fs::path& folder) {
  std::error_code ec;
  size_t removed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || !IsStoreTemporaryName(entry.path().filename().string())) {
      continue;
    }
    if (!fs::remove(entry.path(), ec)) continue;
    if (++removed <= kMaxListedBadLines) {
      ZEV_LOG_INFO(OnlineLogCategory(), "'{}': removed a temporary file an interrupted write left",
                   QuotedPath(entry.path()));
    }
  }
  if (removed > kMaxListedBadLines) {
    ZEV_LOG_INFO(OnlineLogCategory(),
                 "'{}': {} more temporary files removed; only the first {} are listed",
                 QuotedPath(folder), removed - kMaxListedBadLines, kMaxListedBadLines);
  }
}

std::string QuotedPath(const fs::path& file) { return text::Quote(path_to_utf8(file)); }

bool StoreFilePresent(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, uintmax_t limit,
                                                  std::string* why, ReadFault* fault) {
  BoundedRead read = ReadBoundedFile(path, limit);
  ReadFault kind = ReadFault::kNone;
  if (!read.ok) {
    std::error_code ec;
    const bool dangling = fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(path, ec);
    *why = dangling ? "is a link to a file that does not exist" : std::move(read.why);
    kind = read.too_large                     ? ReadFault::kTooLarge
           : dangling || !read.kind.empty()   ? ReadFault::kNotAFile
                                              : ReadFault::kNoAccess;
  }
  if (fault != nullptr) *fault = kind;
  if (!read.ok) return std::nullopt;
  return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
}

void RefusedFiles::Refuse(const fs::path& file, const std::string& why, std::string_view instead) {
  {
    std::lock_guard lock(mutex_);
    if (!files_.insert(file).second) return;
  }
  ZEV_LOG_WARN(OnlineLogCategory(), "'{}': {}; {}, and it is left as it is: nothing is saved over "
               "it this run", QuotedPath(file), why, instead);
}

bool RefusedFiles::Holds(const fs::path& file) const {
  std::lock_guard lock(mutex_);
  return files_.contains(file);
}

namespace {

// The first of file.bad, file.bad1, ... that does not exist yet.
fs::path FreeAsideName(const fs::path& file) {
  fs::path aside = file;
  aside += ".bad";
  std::error_code ec;
  for (int n = 1; StoreFilePresent(aside) && n < 1000; ++n) {
    aside = file;
    aside += fmt::format(".bad{}", n);
  }
  return aside;
}

// Whether the two files hold the same bytes (both readable regular files).
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  return std::equal(std::istreambuf_iterator<char>(in_a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(in_b), std::istreambuf_iterator<char>());
}

// The file set aside before (file.bad, file.bad1, ...) that holds the file's bytes; empty when
// none does. A mend interrupted after its copy finds the same bytes again at the next start.
fs::path AsideHoldingSameBytes(const fs::path& file) {
  for (int n = 0; n < 1000; ++n) {
    fs::path aside = file;
    aside += n == 0 ? std::string(".bad") : fmt::format(".bad{}", n);
    if (!StoreFilePresent(aside)) break;
    if (SameBytes(file, aside)) return aside;
  }
  return {};
}

// A folder name that is an XUID as XuidFolderName writes it; 0 for any other name.
uint64_t FolderXuid(const fs::path& folder) {
  const std::string name = folder.filename().string();
  uint64_t xuid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), xuid, 16);
  if (ec != std::errc() || end != name.data() + name.size() || name != XuidFolderName(xuid)) {
    return 0;
  }
  return xuid;
}

}  // namespace

void SetFileAside(const fs::path& file, const std::string& fault) {
  std::error_code ec;
  if (const fs::path kept = AsideHoldingSameBytes(file); !kept.empty()) {
    // Its bytes are already aside: a second copy would keep nothing more.
    fs::remove(file, ec);
    ZEV_LOG_WARN(OnlineLogCategory(), "'{}': {}; {} and read as absent", QuotedPath(file), fault,
                 ec ? fmt::format("it could not be removed ({})", ec.message())
                    : fmt::format("already set aside as {}",
                                  text::Quote(kept.filename().string())));
    return;
  }
  const fs::path aside = FreeAsideName(file);
  fs::rename(file, aside, ec);
  ZEV_LOG_WARN(OnlineLogCategory(), "'{}': {}; {} and read as absent", QuotedPath(file), fault,
               ec ? fmt::format("it could not be set aside ({})", ec.message())
                  : fmt::format("set aside as {}", text::Quote(aside.filename().string())));
}

bool CopyFileAsideForBadLines(const fs::path& file, const std::vector<BadLine>& bad) {
  const std::string name = QuotedPath(file);
  const size_t listed = std::min(bad.size(), kMaxListedBadLines);
  for (size_t i = 0; i < listed; ++i) {
    const BadLine& line = bad[i];
    if (line.line == 0) {
      ZEV_LOG_WARN(OnlineLogCategory(), "'{}': {}", name, line.why);
    } else {
      ZEV_LOG_WARN(OnlineLogCategory(), "'{}':{}: {}: '{}'", name, line.line, line.why,
                   text::Quote(line.text));
    }
  }
  if (bad.size() > listed) {
    ZEV_LOG_WARN(OnlineLogCategory(), "'{}': {} more bad lines; only the first {} are listed", name,
                 bad.size() - listed, listed);
  }
  if (const fs::path kept = AsideHoldingSameBytes(file); !kept.empty()) {
    ZEV_LOG_WARN(OnlineLogCategory(),
                 "'{}': already copied aside as {}; rewritten with what checks", name,
                 text::Quote(kept.filename().string()));
    return true;
  }
  const fs::path aside = FreeAsideName(file);
  std::error_code ec;
  fs::copy_file(file, aside, ec);
  if (ec) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be copied aside ({}); left as it is", name,
                  ec.message());
    return false;
  }
  ZEV_LOG_WARN(OnlineLogCategory(), "'{}': copied aside as {}; rewritten with what checks", name,
               text::Quote(aside.filename().string()));
  return true;
}

namespace {

// For a profile folder without its profile.toml: renames the newest temporary file of a
// profile.toml that checks whole (its XUID the folder's) into place. True when the folder held
// such a temporary file, whole or not: the folder was a profile's, whose first write was cut.
bool RecoverFirstProfileWrite(const fs::path& profile_folder, uint64_t xuid) {
  std::error_code ec;
  std::vector<fs::path> temps;
  for (const fs::directory_entry& entry : fs::directory_iterator(profile_folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && IsStoreTemporaryName(name) &&
        name.starts_with(".profile.toml.")) {
      temps.push_back(entry.path());
    }
  }
  if (temps.empty()) return false;
  std::sort(temps.begin(), temps.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code e;
    return fs::last_write_time(a, e) > fs::last_write_time(b, e);
  });
  const fs::path file = profile_folder / "profile.toml";
  for (const fs::path& temp : temps) {
    std::string why;
    const std::optional<std::vector<uint8_t>> bytes =
        ReadWholeFile(temp, kProfileFileMaxBytes, &why);
    if (!bytes) continue;
    const ParsedProfile parsed = ParseProfileFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
        path_to_utf8(temp));
    if (!parsed.faults.empty() || !parsed.has_name || parsed.file.xuid != xuid) continue;
    fs::rename(temp, file, ec);
    if (ec) break;
    ZEV_LOG_WARN(OnlineLogCategory(),
                 "'{}': recovered whole from {}, a write a kill cut before its rename",
                 QuotedPath(file), text::Quote(temp.filename().string()));
    return true;
  }
  ZEV_LOG_WARN(OnlineLogCategory(),
               "'{}': a write a kill cut left no whole file; made anew with its folder's XUID",
               QuotedPath(file));
  return true;
}

}  // namespace

std::vector<ProfileFile> ProfileStore::LoadProfiles(std::string_view fallback_name) {
  std::vector<ProfileFile> profiles;
  const fs::path folder = ProfilesFolder();
  std::error_code ec;
  if (!StoreFilePresent(folder)) return profiles;
  if (!fs::is_directory(folder, ec)) {
    // Set aside once, so the profiles made next have a folder to go to.
    if (writes_) SetFileAside(folder, "is not a folder; no profiles are loaded");
    return profiles;
  }
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());  // a stable order, whatever the file system's
  for (const fs::path& profile_folder : folders) {
    const fs::path file = profile_folder / "profile.toml";
    const uint64_t xuid = FolderXuid(profile_folder);
    // A first write killed before its rename leaves only its temporary file.
    const bool first_write_cut = writes_ && xuid != 0 && !StoreFilePresent(file) &&
                                 RecoverFirstProfileWrite(profile_folder, xuid);
    // A link to nothing, a folder or a FIFO in its place is a profile's file gone bad: the
    // folder keeps its XUID, so its settings and awards stay the player's.
    if (!StoreFilePresent(file) && !first_write_cut) continue;  // not a profile's folder
    if (xuid == 0) {
      ZEV_LOG_WARN(OnlineLogCategory(),
                   "'{}': the folder is not named after an XUID (16 upper-case hex digits, not "
                   "0); profile skipped",
                   QuotedPath(profile_folder));
      continue;
    }
    const fs::path settings = profile_folder / "settings";
    if (writes_) {
      RemoveStoreLeftovers(profile_folder);
      if (StoreFilePresent(settings) && !fs::is_directory(settings, ec)) {
        SetFileAside(settings, "is not a folder; the profile's settings start from their defaults");
      }
      RemoveStoreLeftovers(settings);
    }
    std::string why;
    ReadFault fault = ReadFault::kNone;
    std::optional<std::vector<uint8_t>> bytes;
    if (StoreFilePresent(file)) bytes = ReadWholeFile(file, kProfileFileMaxBytes, &why, &fault);
    ProfileFile profile;
    if (fault == ReadFault::kNoAccess || fault == ReadFault::kTooLarge) {
      // Written anew it would lose its name for good: the profile keeps its folder's XUID (its
      // settings and awards) under a first start's name for this run, and the file stays.
      refused_.Refuse(file, why, "the profile goes by a first start's name");
      profile.name = DrawableProfileName(fallback_name);
      if (profile.name.empty()) profile.name = kDefaultProfileName;
      profile.xuid = xuid;
      profiles.push_back(std::move(profile));
      continue;
    }
    if (!bytes) {
      if (writes_ && StoreFilePresent(file)) SetFileAside(file, why);
      profile.name = DrawableProfileName(fallback_name);
      if (profile.name.empty()) profile.name = kDefaultProfileName;
      profile.xuid = xuid;
      ZEV_LOG_WARN(OnlineLogCategory(), "'{}': made anew as '{}' with its folder's XUID",
                   QuotedPath(file), profile.name);
      SaveProfile(profile);
      profiles.push_back(std::move(profile));
      continue;
    }
    ParsedProfile parsed = ParseProfileFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
        path_to_utf8(file));
    profile = std::move(parsed.file);
    std::vector<BadLine> bad;
    const std::vector<std::string_view> lines = SplitLines(*bytes);
    for (const ProfileFieldFault& fault : parsed.faults) {
      const std::string field = text::Quote(fault.field);
      const std::string what = text::Quote(fault.what);
      const char* instead = fault.field == "xuid" ? "the folder's XUID is kept"
                            : fault.field == "name" ? "a first start's name is taken"
                                                    : "it takes its default";
      BadLine line{fault.line, fmt::format("'{}' {}; {}", field, what, instead), {}};
      if (fault.line >= 1 && fault.line <= lines.size()) line.text = lines[fault.line - 1];
      bad.push_back(std::move(line));
    }
    if (parsed.has_xuid && profile.xuid != xuid) {
      bad.push_back({0,
                     fmt::format("'xuid' {} is not its folder's; the folder's is kept",
                                 XuidFolderName(profile.xuid)),
                     {}});
    }
    profile.xuid = xuid;
    if (!parsed.has_name) profile.name = DrawableProfileName(fallback_name);
    if (profile.name.empty()) profile.name = kDefaultProfileName;
    if (writes_ && !bad.empty() && CopyFileAsideForBadLines(file, bad)) SaveProfile(profile);
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

bool ProfileStore::SaveProfile(const ProfileFile& profile) {
  const fs::path folder = ProfileFolder(profile.xuid);
  if (!writes_ || refused_.Holds(folder / "profile.toml")) return false;
  std::error_code ec;
  fs::create_directories(folder / "settings", ec);
  if (ec) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be made ({})", QuotedPath(folder),
                  ec.message());
    return false;
  }
  const std::string text = FormatProfileFile(profile);
  std::string why;
  if (!WriteFileDurably(folder / "profile.toml", std::vector<uint8_t>(text.begin(), text.end()),
                        &why)) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be written ({})",
                  QuotedPath(folder / "profile.toml"), why);
    return false;
  }
  return true;
}

std::optional<SettingValue> ProfileStore::ReadSetting(uint64_t xuid, uint32_t id) {
  const fs::path file = SettingPath(xuid, id);
  if (!StoreFilePresent(file)) return std::nullopt;
  if (refused_.Holds(file)) return std::nullopt;
  std::string why;
  ReadFault fault = ReadFault::kNone;
  // One byte more than the limit is enough to tell an oversized file: a record's size is fixed
  // by its type, so an oversized one is corrupt, not the player's.
  std::optional<std::vector<uint8_t>> bytes =
      ReadWholeFile(file, kSettingsFileMaxBytes, &why, &fault);
  if (fault == ReadFault::kNoAccess) {
    refused_.Refuse(file, why, "the setting takes its default");
    return std::nullopt;
  }
  if (!bytes) {
    if (writes_) SetFileAside(file, why);
    return std::nullopt;
  }
  std::optional<SettingValue> value = DecodeSettingsFile(*bytes, id, &why);
  if (!value && writes_) SetFileAside(file, why);
  return value;
}

bool ProfileStore::WriteSetting(uint64_t xuid, const SettingValue& value) {
  const fs::path file = SettingPath(xuid, value.id);
  if (!writes_ || refused_.Holds(file)) return false;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string why;
  if (ec) {
    why = ec.message();
  } else if (WriteFileDurably(file, EncodeSettingsFile(value), &why)) {
    return true;
  }
  ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': cannot be written ({})", QuotedPath(file), why);
  return false;
}

}  // namespace zev::online
