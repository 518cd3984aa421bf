#include "runtime/kernel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/base/filesystem.h"
#include "runtime/base/string_util.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

namespace zev::kernel {
namespace {

// An open host descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class FileObject final : public KernelObject {
 public:
  explicit FileObject(Fd fd) : KernelObject(Kind::kFile), fd_(std::move(fd)) {}
  bool waitable() const override { return false; }

  bool Read(void* buffer, uint32_t length, uint32_t* bytes_read) {
    std::lock_guard lock(mutex);
    uint32_t total = 0;
    auto* out = static_cast<char*>(buffer);
    while (total < length) {
      const ssize_t n = ::pread(fd_.get(), out + total, length - total, position_);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (bytes_read) *bytes_read = total;
        return false;
      }
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
      position_ += n;
    }
    if (bytes_read) *bytes_read = total;
    return true;
  }

  bool Size(uint64_t* size) {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

 private:
  Fd fd_;
  off_t position_ = 0;
};

std::mutex root_mutex;
std::filesystem::path root_override;
bool root_set = false;

void LogRefused(std::string_view guest_path, std::string_view why) {
  ZEV_LOG_WARN(KernelLogCategory(), "File '{}' not opened: {}", guest_path, why);
}

// Strips the device ("game:" or "d:", any case) and splits the rest into components. Empty and
// "." components are dropped. Gives false (with the reason) for anything that could leave the
// root.
bool SplitGuestPath(std::string_view path, std::vector<std::string>* components,
                    std::string* why) {
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos) {
    *why = "no device (only game:\\ paths name files)";
    return false;
  }
  const std::string_view device = path.substr(0, colon);
  if (!string::utf8_equal_case(device, "game") && !string::utf8_equal_case(device, "d")) {
    *why = "unknown device";
    return false;
  }
  std::string_view rest = path.substr(colon + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      *why = "a '..' component would leave the game data folder";
      return false;
    }
    if (!part.empty() && part != ".") components->emplace_back(part);
    start = end + 1;
  }
  if (components->empty()) {
    *why = "no file name";
    return false;
  }
  return true;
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

// Walks the components from the root, one folder at a time and never through a symbolic link,
// and opens the final regular file. Gives the open descriptor and the host path.
Fd OpenGuestPath(std::string_view guest_path, std::filesystem::path* host_path) {
  std::vector<std::string> components;
  std::string why;
  if (!SplitGuestPath(guest_path, &components, &why)) {
    LogRefused(guest_path, why);
    return Fd();
  }
  const std::filesystem::path root = GameDataRoot();
  if (root.empty()) {
    LogRefused(guest_path, "no game data folder is set");
    return Fd();
  }
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    LogRefused(guest_path, "the game data folder '" + path_to_utf8(root) + "' cannot be opened");
    return Fd();
  }
  std::filesystem::path host = root;
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string name;
    if (!FindEntry(dir.get(), components[i], &name)) {
      LogRefused(guest_path, "missing (no '" + components[i] + "' in '" + path_to_utf8(host) + "')");
      return Fd();
    }
    host /= name;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      LogRefused(guest_path, "missing ('" + path_to_utf8(host) + "')");
      return Fd();
    }
    if (S_ISLNK(st.st_mode)) {
      LogRefused(guest_path, "'" + path_to_utf8(host) + "' is a symbolic link");
      return Fd();
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) {
        LogRefused(guest_path, "'" + path_to_utf8(host) + "' is not a folder");
        return Fd();
      }
      Fd next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) {
        LogRefused(guest_path, "'" + path_to_utf8(host) + "' cannot be opened");
        return Fd();
      }
      dir = std::move(next);
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      LogRefused(guest_path, "'" + path_to_utf8(host) + "' is not a regular file");
      return Fd();
    }
    Fd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
      LogRefused(guest_path, "'" + path_to_utf8(host) + "' cannot be opened");
      return Fd();
    }
    if (host_path) *host_path = host;
    return file;
  }
  return Fd();
}

}  // namespace

void SetGameDataRoot(std::filesystem::path root) {
  std::lock_guard lock(root_mutex);
  root_override = std::move(root);
  root_set = true;
}

std::filesystem::path GameDataRoot() {
  std::lock_guard lock(root_mutex);
  return root_set ? root_override : std::filesystem::path(cvars::game_data_root);
}

namespace {
std::filesystem::path user_root_override;
bool user_root_set = false;
}  // namespace

void SetUserDataRoot(std::filesystem::path root) {
  std::lock_guard lock(root_mutex);
  user_root_override = std::move(root);
  user_root_set = true;
}

std::filesystem::path UserDataRoot() {
  std::lock_guard lock(root_mutex);
  return user_root_set ? user_root_override : std::filesystem::path(cvars::user_data_root);
}

Handle CreateFile(const char* path, uint32_t access, uint32_t /*share_mode*/,
                  const void* /*attributes*/, uint32_t disposition,
                  uint32_t /*flags_and_attributes*/, Handle /*template_file*/) {
  if (path == nullptr) {
    ZEV_LOG_WARN(KernelLogCategory(), "CreateFile: no path");
    return kInvalidHandleValue;
  }
  if ((access & ~kGenericRead) != 0 || disposition != kOpenExisting) {
    LogRefused(path, "only reading existing files is supported");
    return kInvalidHandleValue;
  }
  Fd fd = OpenGuestPath(path, nullptr);
  if (!fd.valid()) return kInvalidHandleValue;
  const Handle handle = InsertObject(std::make_shared<FileObject>(std::move(fd)));
  return handle == kNullHandle ? kInvalidHandleValue : handle;
}

int32_t ReadFile(Handle file, void* buffer, uint32_t length, uint32_t* bytes_read,
                 void* overlapped) {
  if (bytes_read) *bytes_read = 0;
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  if (!object || overlapped != nullptr || (buffer == nullptr && length > 0)) return 0;
  return object->Read(buffer, length, bytes_read) ? 1 : 0;
}

uint32_t GetFileSize(Handle file, uint32_t* size_high) {
  auto object = LookupObjectAs<FileObject>(file, KernelObject::Kind::kFile);
  uint64_t size = 0;
  if (!object || !object->Size(&size)) return kInvalidFileSize;
  if (size_high) *size_high = static_cast<uint32_t>(size >> 32);
  return static_cast<uint32_t>(size);
}

std::optional<std::filesystem::path> ResolveGuestPath(std::string_view guest_path) {
  std::filesystem::path host;
  Fd fd = OpenGuestPath(guest_path, &host);
  if (!fd.valid()) return std::nullopt;
  return host;
}

}  // namespace zev::kernel
