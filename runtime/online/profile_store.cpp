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

bool IsStoreTemporaryName(const std::string& file_name) {
  return file_name.starts_with(kTempPrefix) && file_name.ends_with(kTempSuffix);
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
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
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

ProfileStore::ProfileStore(fs::path user_data_root) : root_(std::move(user_data_root)) {}

fs::path ProfileStore::ProfileFolder(uint64_t xuid) const {
  return ProfilesFolder() / XuidFolderName(xuid);
}

fs::path ProfileStore::SettingPath(uint64_t xuid, uint32_t id) const {
  return ProfileFolder(xuid) / "settings" / fmt::format("{:08X}.bin", id);
}

void RemoveStoreLeftovers(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || !IsStoreTemporaryName(entry.path().filename().string())) {
      continue;
    }
    fs::remove(entry.path(), ec);
    ZEV_LOG_INFO(OnlineLogCategory(), "'{}': removed a temporary file an interrupted write left",
                 QuotedPath(entry.path()));
  }
}

std::string QuotedPath(const fs::path& file) { return text::Quote(path_to_utf8(file)); }

bool StoreFilePresent(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, uintmax_t limit,
                                                  std::string* why) {
  BoundedRead read = ReadBoundedFile(path, limit);
  if (!read.ok) {
    std::error_code ec;
    *why = fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(path, ec)
               ? "is a link to a file that does not exist"
               : std::move(read.why);
    return std::nullopt;
  }
  return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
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
  const fs::path aside = FreeAsideName(file);
  std::error_code ec;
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

std::vector<ProfileFile> ProfileStore::LoadProfiles(std::string_view fallback_name) {
  std::vector<ProfileFile> profiles;
  const fs::path folder = ProfilesFolder();
  std::error_code ec;
  if (!fs::exists(folder, ec)) return profiles;
  if (!fs::is_directory(folder, ec)) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "'{}': not a folder; no profiles are loaded",
                  QuotedPath(folder));
    return profiles;
  }
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());  // a stable order, whatever the file system's
  for (const fs::path& profile_folder : folders) {
    const fs::path file = profile_folder / "profile.toml";
    // A link to nothing, a folder or a FIFO in its place is a profile's file gone bad: the
    // folder keeps its XUID, so its settings and awards stay the player's.
    if (!StoreFilePresent(file)) continue;  // not a profile's folder
    const uint64_t xuid = FolderXuid(profile_folder);
    if (xuid == 0) {
      ZEV_LOG_WARN(OnlineLogCategory(),
                   "'{}': the folder is not named after an XUID (16 upper-case hex digits, not "
                   "0); profile skipped",
                   QuotedPath(profile_folder));
      continue;
    }
    RemoveStoreLeftovers(profile_folder);
    RemoveStoreLeftovers(profile_folder / "settings");
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, kProfileFileMaxBytes, &why);
    ProfileFile profile;
    if (!bytes) {
      SetFileAside(file, why);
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
    if (!bad.empty() && CopyFileAsideForBadLines(file, bad)) SaveProfile(profile);
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

bool ProfileStore::SaveProfile(const ProfileFile& profile) {
  const fs::path folder = ProfileFolder(profile.xuid);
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
  std::string why;
  // One byte more than the limit is enough to tell an oversized file.
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, kSettingsFileMaxBytes, &why);
  if (!bytes) {
    SetFileAside(file, why);
    return std::nullopt;
  }
  std::optional<SettingValue> value = DecodeSettingsFile(*bytes, id, &why);
  if (!value) SetFileAside(file, why);
  return value;
}

bool ProfileStore::WriteSetting(uint64_t xuid, const SettingValue& value) {
  const fs::path file = SettingPath(xuid, value.id);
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
