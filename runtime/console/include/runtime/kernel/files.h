// Console files: CreateFile, ReadFile, WriteFile and GetFileSize on guest paths, closed with
// CloseHandle, and MapFileView for a file's bytes in place; GetLastError says why the last one
// failed.
//
// A guest path is a device and components. The devices and the host folders ("roots") they name:
//   game:\ (or d:\, the older name)  the game data root: read only
//   user:\                           the user data root: read and write
//   screenshots:\                    the screenshot folder: read and write
// Device names match in any case. Backslashes and slashes both separate components; each
// component that does not exist as written is matched case-insensitively (full Unicode case
// folding), so "game:\Data\X.BIN" opens <root>/data/x.bin. A path never leaves its root: a ".."
// component, a symbolic link anywhere below the root, a path without a device and any other
// device are refused. Every refused or failed open logs one warning in the "kernel" category
// naming the guest path, the host path where there is one, and why.
//
// Writes replace whole files atomically. CreateFile for writing opens a new temporary file
// (".<name>.<number>.tmp") in the target's folder; WriteFile fills it; CloseHandle flushes it to
// the disk and renames it over the target. Until that close the target keeps its old contents,
// so a crash never leaves a half-written file (at worst a stray temporary file beside it). A
// handle on which a write failed discards its temporary file at close instead of publishing a
// cut-short file.
//
// A writable root that does not exist yet is made (with its parents) by the first write under
// it, as a console device always exists. Folders below a root are never made: a write into a
// missing one fails with kErrorPathNotFound, as on the console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "runtime/kernel/kernel_types.h"

namespace zev::kernel {

// Access and disposition words the title passes.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kFileShareRead = 0x1u;
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
// What GetFileSize gives on failure.
inline constexpr uint32_t kInvalidFileSize = 0xFFFFFFFFu;

// The roots. Empty until set (an empty root names nothing: opens under it fail with
// kErrorPathNotFound). The runtime sets the game and user data roots once at set-up from the
// folders the shell resolved, and the shell sets the screenshot folder when one is named; any
// thread may read them afterwards.
void SetGameDataRoot(std::filesystem::path root);
std::filesystem::path GameDataRoot();
void SetUserDataRoot(std::filesystem::path root);
std::filesystem::path UserDataRoot();
// While none is set, the screenshot folder is <user data root>/screenshots.
void SetScreenshotRoot(std::filesystem::path root);
std::filesystem::path ScreenshotRoot();

// Opens a file. access is kGenericRead, kGenericWrite or both; the disposition says which:
//   kOpenExisting  reading an existing regular file (no write access: writes replace whole
//                  files, see above);
//   kCreateAlways  writing a new file that replaces the target at close, whether it exists or
//                  not;
//   kCreateNew     the same, but only while no file of that name exists (kErrorFileExists).
// Writing under the game data root is refused with kErrorAccessDenied. share mode, flags and
// template are ignored. Gives a handle, or kInvalidHandleValue (logged with the path) with the
// reason for GetLastError: kErrorInvalidParameter for a null path or a combination not listed,
// kErrorAccessDenied for a path without a device or one that would leave its root, names a
// folder or a symbolic link, or a folder the host refuses to write, kErrorPathNotFound for a missing folder, an unknown device
// or an unset root, kErrorFileNotFound for a missing file, kErrorFileExists (kCreateNew),
// kErrorDiskFull, or kErrorFunctionFailed for another host fault.
Handle CreateFile(const char* path, uint32_t access, uint32_t share_mode, const void* attributes,
                  uint32_t disposition, uint32_t flags_and_attributes, Handle template_file);

// Reads up to length bytes at the file's position and advances it; completes before it returns
// (overlapped must be null). bytes_read, when given, receives the count (less than length only
// at the end of the file). Gives nonzero on success, 0 for a bad handle (kErrorInvalidHandle), a
// handle opened without read access (kErrorAccessDenied) or a host read error.
int32_t ReadFile(Handle file, void* buffer, uint32_t length, uint32_t* bytes_read,
                 void* overlapped);

// Writes length bytes at the file's position and advances it; completes before it returns
// (overlapped must be null). bytes_written, when given, receives the count written. Gives
// nonzero when all of them were written; 0 for a bad handle (kErrorInvalidHandle), a handle
// opened without write access (kErrorAccessDenied), or a host fault (kErrorDiskFull when the disk
// or the file size limit is reached; logged with the path), after which the handle's file is
// discarded at close.
int32_t WriteFile(Handle file, const void* buffer, uint32_t length, uint32_t* bytes_written,
                  void* overlapped);

// Move methods of SetFilePointer, and what it gives on failure.
inline constexpr uint32_t kFileBegin = 0;
inline constexpr uint32_t kFileCurrent = 1;
inline constexpr uint32_t kFileEnd = 2;
inline constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;

// Moves the file's position by distance (with distance_high, when given, as the high 32 bits of
// a signed 64-bit distance) from the start, the position or the end (method). Gives the low 32
// bits of the new position (the high ones into distance_high), or kInvalidSetFilePointer with
// GetLastError kErrorInvalidHandle, kErrorInvalidParameter (unknown method) or
// kErrorNegativeSeek (a position before the start; the position stays). A position past the end
// is allowed: reads there give 0 bytes.
uint32_t SetFilePointer(Handle file, int32_t distance, int32_t* distance_high, uint32_t method);

// The low 32 bits of the file's size; the high 32 bits into size_high when given.
// kInvalidFileSize for a bad handle.
uint32_t GetFileSize(Handle file, uint32_t* size_high);

// A whole file's bytes in place, read only: the system's file cache mapped into memory, so
// nothing is copied and nothing is read before the bytes are. Empty (size 0) for an empty file.
// The view outlives its handle: the bytes stay valid while any copy of `keep` lives.
struct FileView {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  std::shared_ptr<const void> keep;
};

// The view of a file opened for reading, its pages mapped at once (loaded from the disk first
// when they are not in the cache), so later reads of it take no faults while the system keeps
// the file cached. The view maps the file itself, not a copy: bytes rewritten in place (an
// in-place copy over the game data) read as the new ones wherever the file holds them when read.
// A read past the file's end while it is cut short (a truncation, a copy not yet done) gives
// zeros from there to the view's end, which stay zeros should the file grow back, with one line
// naming it, where the system would raise a bus error. A file replaced whole (removed or renamed
// over) leaves the view its old bytes. Gives nonzero with the view, or 0 for a bad handle
// (kErrorInvalidHandle), a handle opened for writing (kErrorAccessDenied) or a host fault.
int32_t MapFileView(Handle file, FileView* view);

// The reason the calling thread's last failed file call (the ones above, and CloseHandle of a
// file handle) failed; calls that succeed leave it as it was.
uint32_t GetLastError();

// The host path a guest path names, found as CreateFile finds a file to read (the same refusals,
// logged the same way); none when refused or missing. For the runtime's own loaders.
std::optional<std::filesystem::path> ResolveGuestPath(std::string_view guest_path);

}  // namespace zev::kernel
