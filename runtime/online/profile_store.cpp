#include "runtime/online/profile_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "runtime/base/filesystem.h"
#include "runtime/logging/logging.h"
#include "runtime/online/online_log.h"

namespace zev::online {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kTempPrefix = ".";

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

void ProfileStore::RemoveLeftovers(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || !IsStoreTemporaryName(entry.path().filename().string())) {
      continue;
    }
    fs::remove(entry.path(), ec);
    ZEV_LOG_INFO(OnlineLogCategory(), "{}: removed a temporary file an interrupted write left",
                 path_to_utf8(entry.path()));
  }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, uintmax_t limit,
                                                  std::string* why) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    *why = ec.message();
    return std::nullopt;
  }
  if (size > limit) {
    *why = fmt::format("{} bytes, more than the {} a record may have", size, limit);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    *why = "read failed";
    return std::nullopt;
  }
  return bytes;
}

void SetFileAside(const fs::path& file, const std::string& fault) {
  fs::path aside = file;
  aside += ".bad";
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
    aside = file;
    aside += fmt::format(".bad{}", n);
  }
  fs::rename(file, aside, ec);
  ZEV_LOG_WARN(OnlineLogCategory(), "{}: {}; {} and read as absent", path_to_utf8(file), fault,
               ec ? fmt::format("it could not be set aside ({})", ec.message())
                  : fmt::format("set aside as {}", aside.filename().string()));
}

std::vector<ProfileFile> ProfileStore::LoadProfiles() {
  std::vector<ProfileFile> profiles;
  const fs::path folder = ProfilesFolder();
  std::error_code ec;
  if (!fs::exists(folder, ec)) return profiles;
  if (!fs::is_directory(folder, ec)) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "{}: not a folder; no profiles are loaded",
                  path_to_utf8(folder));
    return profiles;
  }
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());  // a stable order, whatever the file system's
  std::set<uint64_t> seen;
  for (const fs::path& profile_folder : folders) {
    RemoveLeftovers(profile_folder);
    RemoveLeftovers(profile_folder / "settings");
    const fs::path file = profile_folder / "profile.toml";
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file, kSettingsFileMaxBytes, &why);
    if (!bytes) {
      ZEV_LOG_WARN(OnlineLogCategory(), "{}: {}; profile skipped", path_to_utf8(file), why);
      continue;
    }
    std::optional<ProfileFile> profile = ParseProfileFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &why);
    if (!profile) {
      ZEV_LOG_WARN(OnlineLogCategory(), "{}: {}; profile skipped", path_to_utf8(file), why);
      continue;
    }
    if (profile_folder.filename() != XuidFolderName(profile->xuid)) {
      ZEV_LOG_WARN(OnlineLogCategory(), "{}: XUID {} does not match its folder; profile skipped",
                   path_to_utf8(file), XuidFolderName(profile->xuid));
      continue;
    }
    if (!seen.insert(profile->xuid).second) {
      ZEV_LOG_WARN(OnlineLogCategory(), "{}: XUID {} is already taken; profile skipped",
                   path_to_utf8(file), XuidFolderName(profile->xuid));
      continue;
    }
    profiles.push_back(std::move(*profile));
  }
  return profiles;
}

bool ProfileStore::SaveProfile(const ProfileFile& profile) {
  const fs::path folder = ProfileFolder(profile.xuid);
  std::error_code ec;
  fs::create_directories(folder / "settings", ec);
  if (ec) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "{}: cannot be made ({})", path_to_utf8(folder),
                  ec.message());
    return false;
  }
  const std::string text = FormatProfileFile(profile);
  std::string why;
  if (!WriteFileDurably(folder / "profile.toml", std::vector<uint8_t>(text.begin(), text.end()),
                        &why)) {
    ZEV_LOG_ERROR(OnlineLogCategory(), "{}: cannot be written ({})",
                  path_to_utf8(folder / "profile.toml"), why);
    return false;
  }
  return true;
}

std::optional<SettingValue> ProfileStore::ReadSetting(uint64_t xuid, uint32_t id) {
  const fs::path file = SettingPath(xuid, id);
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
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
  ZEV_LOG_ERROR(OnlineLogCategory(), "{}: cannot be written ({})", path_to_utf8(file), why);
  return false;
}

}  // namespace zev::online
