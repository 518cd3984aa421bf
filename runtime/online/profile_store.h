// The profiles on disk, under <user data root>/profiles/<xuid>/: profile.toml and one
// settings/<id>.bin per stored setting.
//
// Writes are crash-safe: the bytes go to a temporary file in the same folder, which is flushed to
// the disk, renamed over the old file, and the folder is flushed, so a kill at any moment leaves
// the old record or the new one, whole. Temporary files a kill left behind are removed when the
// store opens (a profile's first write cut before its rename is recovered from its own). A
// settings record that fails its checks is renamed aside (".bad" added), read as absent and
// logged; a profile.toml with bad fields keeps the fields that check (see LoadProfiles). Nothing
// is ever deleted but a file whose bytes are already aside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/online/profile_file.h"
#include "runtime/online/settings_file.h"

namespace zev::online {

// What a failed file operation of the store answers, as a negative extended error.
inline constexpr int32_t kStoreWriteFailed = -2147467259;  // 0x80004005

// The user files the store found but would not read (no permission, over their limit), as the
// user-folder lock is refused: each is said once, reads as empty, and nothing is written over it,
// renamed or removed for the rest of the run, so the bytes in it stay the player's to recover.
class RefusedFiles {
 public:
  // Logs the one line (`instead`: what the store goes on with) and refuses the file from now on.
  void Refuse(const std::filesystem::path& file, const std::string& why, std::string_view instead);
  bool Holds(const std::filesystem::path& file) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
};

class ProfileStore {
 public:
  explicit ProfileStore(std::filesystem::path user_data_root);

  // Removes leftover temporary files and loads the profile of every folder named after an XUID
  // (16 upper-case hex digits, not 0) that holds a profile.toml; other folders are logged and
  // skipped. The folder's name is the profile's XUID, whatever the file says, so the settings and
  // achievements under it stay the profile's. A field that fails its checks (or is missing) takes
  // its default (a name: fallback_name) and is logged with file, line and field; the file is then
  // copied aside (".bad") and rewritten mended. A profile.toml that is no file (a folder, a FIFO,
  // a link to nothing) is set aside and written anew from the defaults; one we may not read, or
  // over 4 MB, is refused (see RefusedFiles): the profile goes by fallback_name for this run and
  // its file is not written. A profiles
  // path (or a profile's settings path) that is not a folder is set aside, logged, and the store
  // starts without it. A folder whose first write a kill cut short takes its profile.toml from
  // that write's temporary file when it is whole, and is made anew with its XUID when not.
  std::vector<ProfileFile> LoadProfiles(std::string_view fallback_name = kDefaultProfileName);

  // Writes the profile's profile.toml (making its folders); false, logged, on failure; false
  // without a word for a refused file.
  bool SaveProfile(const ProfileFile& profile);

  // The stored setting; none when it was never written or its file failed its checks (the file
  // is then set aside and the fault logged).
  std::optional<SettingValue> ReadSetting(uint64_t xuid, uint32_t id);

  // Stores the setting crash-safe; false, logged with the file and the host's reason, on failure.
  bool WriteSetting(uint64_t xuid, const SettingValue& value);

  // From now on nothing is written, renamed or removed: loads leave bad files where they are,
  // and saves answer false without a word (the caller said once why: another copy of the game
  // writes to the folder).
  void StopWriting() { writes_ = false; }

  // Whether the store found the file and would not read it (see RefusedFiles): writes to it
  // fail without a word, as after StopWriting.
  bool Refuses(const std::filesystem::path& file) const { return refused_.Holds(file); }

  std::filesystem::path ProfilesFolder() const { return root_ / "profiles"; }
  std::filesystem::path ProfileFolder(uint64_t xuid) const;
  std::filesystem::path SettingPath(uint64_t xuid, uint32_t id) const;

 private:
  std::filesystem::path root_;
  bool writes_ = true;
  RefusedFiles refused_;
};

// Writes bytes to the target through a temporary file in its folder: flush, rename, flush the
// folder. False with the host's reason in *why; the old target is untouched then.
bool WriteFileDurably(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                      std::string* why);

// For tests: called before each step of every WriteFileDurably (any thread), so a test can stop
// the process exactly there, as a kill or power loss would. Null (the default) calls nothing.
enum class DurableWriteStep { kFlush, kRename };
using DurableWriteHook = void (*)(DurableWriteStep step, const std::filesystem::path& target);
void SetDurableWriteHook(DurableWriteHook hook);

// Whether anything is at the path: a file, a folder, a FIFO, or a link even to nothing.
bool StoreFilePresent(const std::filesystem::path& path);

// Why a store file could not be read, which decides what the store may do with it.
enum class ReadFault {
  kNone,
  kNotAFile,  // a folder, FIFO, device or link to nothing: it holds no saved bytes
  kNoAccess,  // a file we may not open or read (its mode, another owner): it may hold them
  kTooLarge,  // a file above the caller's limit
};

// The file's bytes; none with the reason in *why (missing, unreadable, above `limit` bytes, not a
// regular file, a link to nothing) and its kind in *fault. Never blocks: a FIFO is refused, not
// opened for reading.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  uintmax_t limit, std::string* why,
                                                  ReadFault* fault = nullptr);

// Renames a file that failed its checks aside (".bad", then ".bad1", ...) and logs the fault with
// the new name, and the file reads as absent from then on. When an earlier aside file holds the
// same bytes (a mend a kill cut short), the file is removed instead: its bytes are kept once.
void SetFileAside(const std::filesystem::path& file, const std::string& fault);

// A line of a store file that failed its checks.
struct BadLine {
  uint32_t line = 0;  // 1-based; 0: the fault is of no one line (a missing field)
  std::string why;    // the store's words; never the file's bytes
  std::string text;   // the line as the file holds it (quoted when logged)
};

// Logs each bad line once (file, line, why, its text quoted bounded and escaped), then copies the
// file as it is aside (".bad", then ".bad1", ...; no copy when one already holds its bytes), for
// the caller to rewrite it with what checked:
// the bad lines are kept, and the next start finds a clean file. False when the copy failed
// (logged); the caller then leaves the file as it is.
bool CopyFileAsideForBadLines(const std::filesystem::path& file,
                              const std::vector<BadLine>& bad);

// Removes the temporary files an interrupted write left in the folder (the store's own names
// only), logging the first 100 and the count of the rest.
void RemoveStoreLeftovers(const std::filesystem::path& folder);

// The lines of a file's bytes, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> SplitLines(const std::vector<uint8_t>& bytes);

// The file's path quoted for a log line.
std::string QuotedPath(const std::filesystem::path& file);

// True for a name the store's writes give their temporary files: "." + a store file's name +
// ".<pid>.<count>.tmp".
bool IsStoreTemporaryName(const std::string& file_name);

}  // namespace zev::online
