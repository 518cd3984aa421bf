#include "runtime/kernel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/string_util.h"
#include "runtime/base/unique_fd.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/kernel/mapped_view_guard.h"
#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

enum class RootKind : uint8_t { kGameData, kUserData, kScreenshot };
constexpr size_t kRootCount = 3;

struct Device {
  std::string_view name;
  RootKind root;
  bool writable;
};
constexpr Device kDevices[] = {
    {"game", RootKind::kGameData, false},
    {"d", RootKind::kGameData, false},  // the older name of the game device
    {"user", RootKind::kUserData, true},
    {"screenshots", RootKind::kScreenshot, true},
};

// The screenshot folder's place under the user data root while no other is set.
constexpr const char* kDefaultScreenshotFolder = "screenshots";

std::mutex root_mutex;
std::filesystem::path roots[kRootCount];

thread_local uint32_t last_error = kErrorSuccess;

void SetRoot(RootKind kind, std::filesystem::path folder) {
  std::lock_guard lock(root_mutex);
  roots[static_cast<size_t>(kind)] = std::move(folder);
}

std::filesystem::path RootOf(RootKind kind) {
  std::lock_guard lock(root_mutex);
  const std::filesystem::path& root = roots[static_cast<size_t>(kind)];
  const std::filesystem::path& user = roots[static_cast<size_t>(RootKind::kUserData)];
  if (kind == RootKind::kScreenshot && root.empty() && !user.empty()) {
    return user / kDefaultScreenshotFolder;
  }
  return root;
}

// The console status of a host errno.
uint32_t StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
      return kErrorAccessDenied;
    case EEXIST:
      return kErrorFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    default:
      return kErrorFunctionFailed;
  }
}

// A host path in a log line, quoted and made safe (it may hold what a title or a flag wrote).
std::string Quoted(const std::filesystem::path& path) {
  return "'" + text::Quote(path_to_utf8(path)) + "'";
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Logs why the guest path was not opened and keeps the status for GetLastError. A file or folder
// that is not there is an answer the caller acts on (and reports itself when it matters), so it
// is logged at info; every other refusal is a warning.
void Refuse(std::string_view guest_path, uint32_t status, std::string_view why) {
  if (status == kErrorFileNotFound || status == kErrorPathNotFound) {
    ZEV_LOG_INFO(KernelLogCategory(), "File '{}' not opened (status {}): {}",
                 text::Quote(guest_path), status, why);
  } else {
    ZEV_LOG_WARN(KernelLogCategory(), "File '{}' not opened (status {}): {}",
                 text::Quote(guest_path), status, why);
  }
  last_error = status;
}

// A file behind a handle. One opened for writing holds a temporary file in the target's folder
// until Close publishes it under the target's name.
class FileObject final : public KernelObject {
 public:
  // What a write handle needs to publish its file.
  struct Pending {
    Fd folder;
    std::string temp_name;
    std::string name;
    std::filesystem::path host;  // the target, for log lines
    bool replace = true;         // false: publishing fails when the target exists by then
  };

  // A file opened for reading; its guest path names it in the lines of a view of it.
  FileObject(Fd fd, std::string guest_path)
      : KernelObject(Kind::kFile), fd_(std::move(fd)), readable_(true),
        guest_path_(std::move(guest_path)) {}
  // A temporary file opened for writing (and reading, when asked).
  FileObject(Fd fd, bool readable, Pending pending)
      : KernelObject(Kind::kFile),
        fd_(std::move(fd)),
        readable_(readable),
        pending_(std::move(pending)),
        writable_(true) {}
  ~FileObject() override {
    // Never closed (the run ended with the handle open): nothing is published.
    if (writable_ && !closed_) Discard();
  }
  bool waitable() const override { return false; }

  bool Read(void* buffer, uint32_t length, uint32_t* bytes_read) {
    std::lock_guard lock(mutex);
    if (!readable_ || closed_) {
      last_error = kErrorAccessDenied;
      return false;
    }
    uint32_t total = 0;
    auto* out = static_cast<char*>(buffer);
    while (total < length) {
      const ssize_t n = ::pread(fd_.get(), out + total, length - total, position_);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (bytes_read) *bytes_read = total;
        last_error = StatusOfErrno(errno);
        return false;
      }
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
      position_ += n;
    }
    if (bytes_read) *bytes_read = total;
    return true;
  }

  bool Write(const void* buffer, uint32_t length, uint32_t* bytes_written) {
    std::lock_guard lock(mutex);
    if (!writable_ || closed_) {
      last_error = kErrorAccessDenied;
      return false;
    }
    uint32_t total = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (total < length) {
      const ssize_t n = ::pwrite(fd_.get(), in + total, length - total, position_);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        if (bytes_written) *bytes_written = total;
        write_failed_ = true;
        write_status_ = StatusOfErrno(error);
        last_error = write_status_;
        ZEV_LOG_WARN(KernelLogCategory(), "File {} not written (status {}): {}; it is discarded",
                     Quoted(pending_.host), write_status_, ErrnoText(error));
        return false;
      }
      total += static_cast<uint32_t>(n);
      position_ += n;
    }
    if (bytes_written) *bytes_written = total;
    return true;
  }

  // Moves the position; a position before the start is refused and leaves it unchanged.
  bool Seek(int64_t distance, uint32_t method, uint64_t* position) {
    std::lock_guard lock(mutex);
    if (closed_) {
      last_error = kErrorInvalidHandle;
      return false;
    }
    int64_t base = 0;
    if (method == kFileCurrent) {
      base = position_;
    } else if (method == kFileEnd) {
      struct stat info {};
      if (::fstat(fd_.get(), &info) != 0) {
        last_error = StatusOfErrno(errno);
        return false;
      }
      base = info.st_size;
    } else if (method != kFileBegin) {
      last_error = kErrorInvalidParameter;
      return false;
    }
    const int64_t target = base + distance;
    if (target < 0) {
      last_error = kErrorNegativeSeek;
      return false;
    }
    position_ = static_cast<off_t>(target);
    *position = static_cast<uint64_t>(target);
    return true;
  }

  bool Map(FileView* view) {
    std::lock_guard lock(mutex);
    if (!readable_ || writable_ || closed_) {
      last_error = closed_ ? kErrorInvalidHandle : kErrorAccessDenied;
      return false;
    }
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) {
      last_error = StatusOfErrno(errno);
      return false;
    }
    const auto size = static_cast<size_t>(st.st_size);
    *view = FileView{};
    if (size == 0) return true;  // nothing to map (a mapping of 0 bytes is refused)
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_.get(), 0);
    if (at == MAP_FAILED) {
      last_error = StatusOfErrno(errno);
      return false;
    }
    // A file cut short later takes mapped pages away; the guard gives zeros for them.
    const int guard = GuardMappedView(at, size, guest_path_);
    view->data = static_cast<const uint8_t*>(at);
    view->size = size;
    view->keep = std::shared_ptr<const void>(at, [size, guard](const void* p) {
      UnguardMappedView(guard);
      ::munmap(const_cast<void*>(p), size);
    });
    return true;
  }

  bool Size(uint64_t* size) {
    std::lock_guard lock(mutex);
    struct stat st {};
    if (closed_ || ::fstat(fd_.get(), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  // Publishes a written file: flushed to the disk, then renamed over the target (or linked to
  // it when it must not replace one), then the folder flushed so the new name survives a crash.
  bool Close() override {
    std::lock_guard lock(mutex);
    closed_ = true;
    if (!writable_) return true;
    if (write_failed_) {
      Discard();
      last_error = write_status_;
      return false;
    }
    const int fd = fd_.release();
    if (::fsync(fd) != 0) return FailPublish(errno, "cannot be flushed", fd);
    if (::close(fd) != 0) return FailPublish(errno, "cannot be flushed", -1);
    const int dir = pending_.folder.get();
    if (pending_.replace) {
      if (::renameat(dir, pending_.temp_name.c_str(), dir, pending_.name.c_str()) != 0) {
        return FailPublish(errno, "cannot replace the file", -1);
      }
    } else {
      if (::linkat(dir, pending_.temp_name.c_str(), dir, pending_.name.c_str(), 0) != 0) {
        return FailPublish(errno, "cannot be created", -1);
      }
      ::unlinkat(dir, pending_.temp_name.c_str(), 0);
    }
    ::fsync(dir);  // best effort: the file itself is whole either way
    return true;
  }

 private:
  void Discard() {
    fd_ = Fd();
    ::unlinkat(pending_.folder.get(), pending_.temp_name.c_str(), 0);
  }

  bool FailPublish(int error, std::string_view what, int fd) {
    if (fd >= 0) ::close(fd);
    Discard();
    last_error = StatusOfErrno(error);
    ZEV_LOG_WARN(KernelLogCategory(), "File {} not written (status {}): {}: {}",
                 Quoted(pending_.host), last_error, what, ErrnoText(error));
    return false;
  }

  Fd fd_;
  const bool readable_;
  std::string guest_path_;
  Pending pending_;
  const bool writable_ = false;
  off_t position_ = 0;
  bool write_failed_ = false;
  uint32_t write_status_ = kErrorSuccess;
  bool closed_ = false;
};

// A guest path taken apart: its device and its components, empty and "." ones dropped.
struct GuestPath {
  const Device* device = nullptr;
  std::vector<std::string> components;
};

// Gives kErrorSuccess, or the status and the reason for anything that could leave the root.
uint32_t SplitGuestPath(std::string_view path, GuestPath* out, std::string* why) {
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos) {
    *why = "no device (only paths such as game:\\... name files)";
    return kErrorAccessDenied;
  }
  const std::string_view device = path.substr(0, colon);
  for (const Device& known : kDevices) {
    if (string::utf8_equal_case(device, known.name)) out->device = &known;
  }
  if (out->device == nullptr) {
    *why = "unknown device";
    return kErrorPathNotFound;
  }
  std::string_view rest = path.substr(colon + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      *why = "a '..' component would leave the device's folder";
      return kErrorAccessDenied;
    }
    if (!part.empty() && part != ".") out->components.emplace_back(part);
    start = end + 1;
  }
  if (out->components.empty()) {
    *why = "no file name";
    return kErrorAccessDenied;
  }
  return kErrorSuccess;
}

// The entry of the folder whose name matches under case folding. The exact name wins; among
// several other matches the smallest name in byte order, so the choice does not depend on the
// order the file system lists them.
bool FindEntry(int dir_fd, const std::string& name, std::string* found) {
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *found = name;
    return true;
  }
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return false;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return false;
  }
  bool any = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (!string::utf8_equal_case(entry_name, name)) continue;
    if (!any || entry_name < *found) *found = std::string(entry_name);
    any = true;
  }
  ::closedir(dir);
  return any;
}

// Where a guest path leads: the open folder that holds its last component, and that component
// as found on disk (as given when it does not exist).
struct Target {
  Fd folder;
  std::filesystem::path folder_host;
  std::string name;
  bool exists = false;
  mode_t mode = 0;

  std::filesystem::path host() const { return folder_host / name; }
};

// Makes a writable root that does not exist yet. Gives the status, logged on failure.
uint32_t MakeRoot(std::string_view guest_path, const std::filesystem::path& root) {
  std::error_code ec;
  if (std::filesystem::is_directory(root, ec)) return kErrorSuccess;
  std::filesystem::create_directories(root, ec);
  if (!ec) return kErrorSuccess;
  // A file where the folder would be is no folder to write in.
  const uint32_t status =
      ec.value() == EEXIST ? kErrorPathNotFound : StatusOfErrno(ec.value());
  std::error_code kind_ec;
  const bool in_the_way = std::filesystem::exists(root, kind_ec) &&
                          !std::filesystem::is_directory(root, kind_ec);
  Refuse(guest_path, status,
         "the folder " + Quoted(root) + " cannot be made: " +
             (in_the_way ? std::string("a file of that name is not a folder") : ec.message()));
  return status;
}

// Walks the components from the device's root, one folder at a time and never through a
// symbolic link, to the folder of the last component. A write first makes a missing root.
// Gives the status, logged unless it is kErrorSuccess.
uint32_t FindTarget(std::string_view guest_path, bool for_write, Target* target) {
  GuestPath parts;
  std::string why;
  uint32_t status = SplitGuestPath(guest_path, &parts, &why);
  if (status != kErrorSuccess) {
    Refuse(guest_path, status, why);
    return status;
  }
  if (for_write && !parts.device->writable) {
    Refuse(guest_path, kErrorAccessDenied, "the game data is read-only");
    return kErrorAccessDenied;
  }
  const std::filesystem::path root = RootOf(parts.device->root);
  if (root.empty()) {
    Refuse(guest_path, kErrorPathNotFound, "no folder is set for the device");
    return kErrorPathNotFound;
  }
  if (for_write && (status = MakeRoot(guest_path, root)) != kErrorSuccess) return status;
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    status = StatusOfErrno(errno);
    Refuse(guest_path, status, "the folder " + Quoted(root) + " cannot be opened");
    return status;
  }
  std::filesystem::path host = root;
  const std::vector<std::string>& components = parts.components;
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string name;
    if (!FindEntry(dir.get(), components[i], &name)) {
      if (last) {
        target->name = components[i];
        break;
      }
      Refuse(guest_path, kErrorPathNotFound,
             "missing (no '" + components[i] + "' in " + Quoted(host) + ")");
      return kErrorPathNotFound;
    }
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      Refuse(guest_path, kErrorPathNotFound, "missing (" + Quoted(host / name) + ")");
      return kErrorPathNotFound;
    }
    if (S_ISLNK(st.st_mode)) {
      Refuse(guest_path, kErrorAccessDenied, Quoted(host / name) + " is a symbolic link");
      return kErrorAccessDenied;
    }
    if (last) {
      target->name = name;
      target->exists = true;
      target->mode = st.st_mode;
      break;
    }
    host /= name;
    if (!S_ISDIR(st.st_mode)) {
      Refuse(guest_path, kErrorPathNotFound, Quoted(host) + " is not a folder");
      return kErrorPathNotFound;
    }
    Fd next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      status = StatusOfErrno(errno);
      Refuse(guest_path, status, Quoted(host) + " cannot be opened");
      return status;
    }
    dir = std::move(next);
  }
  target->folder = std::move(dir);
  target->folder_host = std::move(host);
  return kErrorSuccess;
}

// Opens the existing regular file a guest path names, for reading (and its host path).
Fd OpenForRead(std::string_view guest_path, std::filesystem::path* host_path) {
  Target target;
  if (FindTarget(guest_path, false, &target) != kErrorSuccess) return Fd();
  if (!target.exists) {
    Refuse(guest_path, kErrorFileNotFound,
           "missing (no '" + target.name + "' in " + Quoted(target.folder_host) + ")");
    return Fd();
  }
  if (!S_ISREG(target.mode)) {
    Refuse(guest_path, kErrorAccessDenied, Quoted(target.host()) + " is not a regular file");
    return Fd();
  }
  Fd file(::openat(target.folder.get(), target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) {
    const int error = errno;
    Refuse(guest_path, StatusOfErrno(error),
           Quoted(target.host()) + " cannot be opened: " + ErrnoText(error));
    return Fd();
  }
  if (host_path) *host_path = target.host();
  return file;
}

// Opens a new temporary file beside the file a guest path names; the handle's close publishes
// it under that name.
std::shared_ptr<FileObject> OpenForWrite(std::string_view guest_path, bool readable,
                                         uint32_t disposition) {
  static std::atomic<uint32_t> temp_counter{0};
  Target target;
  if (FindTarget(guest_path, true, &target) != kErrorSuccess) return nullptr;
  if (target.exists && !S_ISREG(target.mode)) {
    Refuse(guest_path, kErrorAccessDenied, Quoted(target.host()) + " is not a regular file");
    return nullptr;
  }
  if (target.exists && disposition == kCreateNew) {
    Refuse(guest_path, kErrorFileExists, Quoted(target.host()) + " already exists");
    return nullptr;
  }
  const int flags = (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::string temp_name;
  Fd file;
  // A name left by an earlier run that crashed is skipped, not reused.
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    temp_name = "." + target.name + "." + std::to_string(::getpid()) + "-" +
                std::to_string(temp_counter.fetch_add(1)) + ".tmp";
    file = Fd(::openat(target.folder.get(), temp_name.c_str(), flags, 0666));
    if (!file.valid() && errno != EEXIST) break;
  }
  if (!file.valid()) {
    const int error = errno;
    Refuse(guest_path, StatusOfErrno(error),
           "the folder " + Quoted(target.folder_host) + " cannot be written: " + ErrnoText(error));
    return nullptr;
  }
  FileObject::Pending pending{std::move(target.folder), std::move(temp_name), target.name,
                              target.host(), disposition != kCreateNew};
  return std::make_shared<FileObject>(std::move(file), readable, std::move(pending));
}

// The file of a ReadFile or WriteFile; null (with the status kept) for a bad handle or
// arguments.
std::shared_ptr<FileObject> LookupTransfer(Handle file, const void* buffer, uint32_t length,
                                           const void* overlapped) {
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  if (!object) {
    last_error = kErrorInvalidHandle;
    return nullptr;
  }
  if (overlapped != nullptr || (buffer == nullptr && length > 0)) {
    last_error = kErrorInvalidParameter;
    return nullptr;
  }
  return object;
}

}  // namespace

void SetGameDataRoot(std::filesystem::path root) { SetRoot(RootKind::kGameData, std::move(root)); }
std::filesystem::path GameDataRoot() { return RootOf(RootKind::kGameData); }
void SetUserDataRoot(std::filesystem::path root) { SetRoot(RootKind::kUserData, std::move(root)); }
std::filesystem::path UserDataRoot() { return RootOf(RootKind::kUserData); }
void SetScreenshotRoot(std::filesystem::path root) {
  SetRoot(RootKind::kScreenshot, std::move(root));
}
std::filesystem::path ScreenshotRoot() { return RootOf(RootKind::kScreenshot); }

Handle CreateFile(const char* path, uint32_t access, uint32_t /*share_mode*/,
                  const void* /*attributes*/, uint32_t disposition,
                  uint32_t /*flags_and_attributes*/, Handle /*template_file*/) {
  if (path == nullptr) {
    ZEV_LOG_WARN(KernelLogCategory(), "CreateFile: no path");
    last_error = kErrorInvalidParameter;
    return kInvalidHandleValue;
  }
  const bool read = (access & kGenericRead) != 0;
  const bool write = (access & kGenericWrite) != 0;
  const bool known_access = (access & ~(kGenericRead | kGenericWrite)) == 0 && (read || write);
  const bool creates = disposition == kCreateAlways || disposition == kCreateNew;
  // Writes replace whole files, so write access comes with a create disposition and only then.
  if (!known_access || (disposition != kOpenExisting && !creates) || write != creates) {
    Refuse(path, kErrorInvalidParameter,
           "unsupported access and disposition (reading takes OPEN_EXISTING; writing, "
           "CREATE_ALWAYS or CREATE_NEW)");
    return kInvalidHandleValue;
  }
  std::shared_ptr<FileObject> object;
  if (write) {
    object = OpenForWrite(path, read, disposition);
  } else if (Fd fd = OpenForRead(path, nullptr); fd.valid()) {
    object = std::make_shared<FileObject>(std::move(fd), std::string(path));
  }
  if (!object) return kInvalidHandleValue;
  const Handle handle = InsertObject(std::move(object));
  return handle == kNullHandle ? kInvalidHandleValue : handle;
}

int32_t ReadFile(Handle file, void* buffer, uint32_t length, uint32_t* bytes_read,
                 void* overlapped) {
  if (bytes_read) *bytes_read = 0;
  auto object = LookupTransfer(file, buffer, length, overlapped);
  return object && object->Read(buffer, length, bytes_read) ? 1 : 0;
}

int32_t WriteFile(Handle file, const void* buffer, uint32_t length, uint32_t* bytes_written,
                  void* overlapped) {
  if (bytes_written) *bytes_written = 0;
  auto object = LookupTransfer(file, buffer, length, overlapped);
  return object && object->Write(buffer, length, bytes_written) ? 1 : 0;
}

uint32_t GetFileSize(Handle file, uint32_t* size_high) {
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  uint64_t size = 0;
  if (!object || !object->Size(&size)) {
    last_error = kErrorInvalidHandle;
    return kInvalidFileSize;
  }
  if (size_high) *size_high = static_cast<uint32_t>(size >> 32);
  return static_cast<uint32_t>(size);
}

int32_t MapFileView(Handle file, FileView* view) {
  *view = FileView{};
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  if (!object) {
    last_error = kErrorInvalidHandle;
    return 0;
  }
  return object->Map(view) ? 1 : 0;
}

uint32_t SetFilePointer(Handle file, int32_t distance, int32_t* distance_high, uint32_t method) {
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  if (!object) {
    last_error = kErrorInvalidHandle;
    return kInvalidSetFilePointer;
  }
  const int64_t wide = distance_high
      ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                             static_cast<uint32_t>(distance))
      : static_cast<int64_t>(distance);
  uint64_t position = 0;
  if (!object->Seek(wide, method, &position)) return kInvalidSetFilePointer;
  if (distance_high) *distance_high = static_cast<int32_t>(position >> 32);
  return static_cast<uint32_t>(position);
}

uint32_t GetLastError() { return last_error; }

std::optional<std::filesystem::path> ResolveGuestPath(std::string_view guest_path) {
  std::filesystem::path host;
  Fd fd = OpenForRead(guest_path, &host);
  if (!fd.valid()) return std::nullopt;
  return host;
}

}  // namespace zev::kernel
