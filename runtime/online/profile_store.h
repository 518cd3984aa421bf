// The profiles on disk, under <user data root>/profiles/<xuid>/: profile.toml and one
// settings/<id>.bin per stored setting.
//
// Writes are crash-safe: the bytes go to a temporary file in the same folder, which is flushed to
// the disk, renamed over the old file, and the folder is flushed, so a kill at any moment leaves
// the old record or the new one, whole. Temporary files a kill left behind are removed when the
// store opens. A file that fails its checks is renamed aside (".bad" added), read as absent and
// logged; nothing is ever deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/online/profile_file.h"
#include "runtime/online/settings_file.h"

namespace zev::online {

// What a failed file operation of the store answers, as a negative extended error.
inline constexpr int32_t kStoreWriteFailed = -2147467259;  // 0x80004005

class ProfileStore {
 public:
  explicit ProfileStore(std::filesystem::path user_data_root);

  // Removes leftover temporary files and loads every profile. A profile.toml that fails to parse,
  // repeats an XUID already loaded or sits in a folder not named after its XUID is logged and
  // skipped. A profiles path that is a file is logged and gives no profiles.
  std::vector<ProfileFile> LoadProfiles();

  // Writes the profile's profile.toml (making its folders); false, logged, on failure.
  bool SaveProfile(const ProfileFile& profile);

  // The stored setting; none when it was never written or its file failed its checks (the file
  // is then set aside and the fault logged).
  std::optional<SettingValue> ReadSetting(uint64_t xuid, uint32_t id);

  // Stores the setting crash-safe; false, logged with the file and the host's reason, on failure.
  bool WriteSetting(uint64_t xuid, const SettingValue& value);

  std::filesystem::path ProfilesFolder() const { return root_ / "profiles"; }
  std::filesystem::path ProfileFolder(uint64_t xuid) const;
  std::filesystem::path SettingPath(uint64_t xuid, uint32_t id) const;

 private:
  void RemoveLeftovers(const std::filesystem::path& folder);

  std::filesystem::path root_;
};

// Writes bytes to the target through a temporary file in its folder: flush, rename, flush the
// folder. False with the host's reason in *why; the old target is untouched then.
bool WriteFileDurably(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                      std::string* why);

// The file's bytes; none with the reason in *why (missing, unreadable, above `limit` bytes).
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  uintmax_t limit, std::string* why);

// Renames a file that failed its checks aside (".bad", then ".bad1", ...) and logs the fault with
// the new name: nothing is deleted, and the file reads as absent from then on.
void SetFileAside(const std::filesystem::path& file, const std::string& fault);

// True for a name the store's writes give their temporary files.
bool IsStoreTemporaryName(const std::string& file_name);

}  // namespace zev::online
