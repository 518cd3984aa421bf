// Console files: CreateFile, ReadFile and GetFileSize on guest paths, closed with CloseHandle.
//
// Guest paths name files of the game data root: "game:\Data\X.BIN" (or "d:\...", the older name
// of the same device; device names in any case) becomes <root>/Data/X.BIN. Backslashes and
// slashes both separate components; each component that does not exist as written is matched
// case-insensitively (full Unicode case folding), so the example opens <root>/data/x.bin. A path
// never leaves the root: a ".." component, a symbolic link anywhere below the root, a path
// without a device and any other device are refused. Every refused or missing path logs one
// warning in the "kernel" category naming the guest path and why.
//
// The game data is read-only: only reading existing files is supported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// Access and disposition words the title passes.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kFileShareRead = 0x1u;
inline constexpr uint32_t kOpenExisting = 3;
// What GetFileSize gives on failure.
inline constexpr uint32_t kInvalidFileSize = 0xFFFFFFFFu;

// The folder guest paths resolve in. Until it is set, the game_data_root flag is used. The
// runtime sets it once at set-up; any thread may read it afterwards.
void SetGameDataRoot(std::filesystem::path root);
std::filesystem::path GameDataRoot();

// The folder the title's own files (screenshots) are written under. Until it is set, the
// user_data_root flag is used (empty: the title has nowhere to write). The runtime sets it once at
// set-up; any thread may read it afterwards.
void SetUserDataRoot(std::filesystem::path root);
std::filesystem::path UserDataRoot();

// Opens an existing file for reading. access may hold only kGenericRead; disposition must be
// kOpenExisting (anything else is refused and logged: the game data is never written). share
// mode, flags and template are ignored. Gives a handle, or kInvalidHandleValue when the path is
// refused or names no regular file (logged with the path).
Handle CreateFile(const char* path, uint32_t access, uint32_t share_mode, const void* attributes,
                  uint32_t disposition, uint32_t flags_and_attributes, Handle template_file);

// Reads up to length bytes at the file's position and advances it; completes before it returns
// (overlapped must be null). bytes_read, when given, receives the count (less than length only
// at the end of the file). Gives nonzero on success, 0 for a bad handle or a host read error.
int32_t ReadFile(Handle file, void* buffer, uint32_t length, uint32_t* bytes_read,
                 void* overlapped);

// The low 32 bits of the file's size; the high 32 bits into size_high when given.
// kInvalidFileSize for a bad handle.
uint32_t GetFileSize(Handle file, uint32_t* size_high);

// The host path a guest path names, found as CreateFile finds it (the same refusals, logged the
// same way); none when refused or missing. For the runtime's own loaders.
std::optional<std::filesystem::path> ResolveGuestPath(std::string_view guest_path);

}  // namespace zev::kernel
