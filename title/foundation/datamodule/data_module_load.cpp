// Start-up load of the data file, the reload queue and its per-frame linking, and the export
// refresh. Every failure names the file and the fault in the log before the disc-error path.
#include "foundation/datamodule/data_module_load.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/kernel/files.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/kernel/log.h"
#include "foundation/datamodule/data_constants.h"
#include "foundation/datamodule/data_schema.h"
#include "foundation/datamodule/data_type_registry.h"
#include "foundation/global_families.h"

namespace title {

namespace {

namespace k = zev::kernel;

// The static is set on the first call, so the category is looked up once and later log lines reuse
// the id.
std::uint16_t LogId() {
  static const std::uint16_t id = zev::kernel::LogCategory("data");
  return id;
}

// Both start-up pointers stay null until their step of module_load_startup_with succeeds, so a
// null module beside a valid pool means that the file was not linked.
ModulePool* g_startup_pool = nullptr;
ModuleRecord* g_startup_module = nullptr;
ModulePool* g_reload_pool = nullptr;

// The loader lock and the reload queue {entries, count, capacity}.
k::RTL_CRITICAL_SECTION& LoaderLock() {
  // The static gives only the storage. modloader_lock_construct must have initialised it before a
  // queue function enters it.
  static k::RTL_CRITICAL_SECTION lock;
  return lock;
}
// Owns the array and each holder in it. count never exceeds capacity, and entries from count
// onward are uninitialised, so loops must stop at count.
struct ReloadQueue {
  ImageHolder** entries = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
};
ReloadQueue g_queue;

// Makes room for `added` more entries; the caller holds the loader lock. Returns false with the
// queue unchanged when the size limit or the allocation fails.
bool QueueReserve(std::uint32_t added) {
  if (g_queue.capacity - g_queue.count >= added) return true;
  // Grows by 32 entries while small, then by half: 0, 32, 64, 96, 144, 216.
  const std::uint32_t step = g_queue.capacity >= 64 ? g_queue.capacity / 2 : 32;
  std::uint64_t wanted = std::max<std::uint64_t>(std::uint64_t{g_queue.count} + added, g_queue.capacity + step);
  // Rounds up to a multiple of four, so 33 becomes 36. The sum is 64 bits wide, so it cannot wrap
  // before the limit test.
  wanted = (wanted + 3) & ~std::uint64_t{3};
  if (wanted > 0x10000000u) return false;
  auto* entries = new (std::nothrow) ImageHolder*[wanted];
  if (entries == nullptr) return false;
  if (g_queue.count != 0) std::memcpy(entries, g_queue.entries, sizeof(ImageHolder*) * g_queue.count);
  delete[] g_queue.entries;
  g_queue.entries = entries;
  g_queue.capacity = static_cast<std::uint32_t>(wanted);
  return true;
}

// Link reports of the start-up load: a refusal is an error, anything else a warning.
void StartupReport(const char* text, void* context) {
  // The context is the path that module_load_file stored in the report. A refusal is recognised by
  // its first seven characters, so the linker's refusal texts must keep starting with "refused".
  const char* path = static_cast<const char*>(context);
  if (std::strncmp(text, "refused", 7) == 0) {
    TITLE_LOG_ERROR(LogId(), "data file '%s' %s", path, text);
  } else {
    TITLE_LOG_WARN(LogId(), "data file '%s': %s", path, text);
  }
}

// The context must be the SharedImageBlock being linked, as modloader_reload_all sets it.
void QueuedReport(const char* text, void* context) {
  TITLE_LOG_WARN(LogId(), "queued image '%s': %s", 
                 static_cast<const SharedImageBlock*>(context)->name.c_str(), text);
}

// Returns false so that a caller can log, take the disc-error path and leave in one return
// statement.
bool StartupFault(const char* path, const std::string& what) {
  TITLE_LOG_ERROR(LogId(), "data file '%s': %s", path, what.c_str());
  fatal_disc_error_seam();
  return false;
}

}  // namespace

// ---- Start-up load ----

void module_load_startup() { module_load_startup_with(modloader_init); }

bool module_load_startup_with(int (*init)()) {
  // A failed initialisation would leave the game without shapes or scripts: treat it like an
  // unreadable data file (the type diagnostics are already in the log).
  if (init() == 0) return StartupFault(kDataModulePath, "the loader's type table failed to build");
  // The order matters: the pool is built from the state that init() prepared, and the file can be
  // linked only into an existing pool.
  g_startup_pool = modloader_create_pool(modloader_state(), kModulePoolCapacity, &module_export_record());
  if (g_startup_pool == nullptr) return StartupFault(kDataModulePath, "no memory for the handle pool");
  // Queued images are therefore linked into the same pool as the start-up file.
  modloader_set_context(g_startup_pool);
  return module_load_file(g_startup_pool, kDataModulePath, &g_startup_module);
}

bool module_load_file(ModulePool* pool, const char* path, ModuleRecord** module) {
  k::Handle handle = k::kInvalidHandleValue;
  if (!file_open(&handle, path, false, true)) return false;
  struct Closer {
    // Closes the file on each return below. It holds a reference, so it tests the handle's value
    // at exit, not a copy taken at the open.
    k::Handle& h;
    ~Closer() {
      if (h != k::kInvalidHandleValue) k::CloseHandle(h);
    }
  } closer{handle};

  std::uint32_t high = 0;
  const std::uint32_t size = k::GetFileSize(handle, &high);
  // The invalid value alone could also be the low word of a huge file, so the high word is tested
  // too; a file with a nonzero high word falls to the limit test below.
  if (size == k::kInvalidFileSize && high == 0) return StartupFault(path, "its size cannot be read");
  if (high != 0 || size > kDataModuleSizeLimit) {
    return StartupFault(path, fmt::format("larger than the {}-byte limit", kDataModuleSizeLimit));
  }
  std::vector<std::uint8_t> buffer;
  // Turns a failed allocation into the same logged fault as a bad file instead of letting the
  // exception leave the loader.
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return StartupFault(path, "no memory for its bytes");
  }
  if (!file_read_exact(&handle, buffer.data(), size)) return StartupFault(path, "read short");

  LinkReport report;
  modloader_clear_pair(&report);
  report.routine = StartupReport;
  // The cast only fits the path into the untyped context; StartupReport reads it back as const.
  report.context = const_cast<char*>(path);
  ModuleRecord* linked = modloader_load(pool, buffer.data(), buffer.size(), &report);
  // StartupReport has already logged the refusal, so the disc-error path is taken directly and not
  // through StartupFault, which would log again.
  if (linked == nullptr) {
    fatal_disc_error_seam();
    return false;
  }
  *module = linked;
  // Runs after the link because it resolves handles into the linked objects. The pool's context
  // must point to an ExportRecord, otherwise the cast is invalid.
  module_exports_refresh_in(*static_cast<ExportRecord*>(pool->context));
  return true;
}

ModulePool* module_startup_pool() { return g_startup_pool; }
ModuleRecord* module_startup_module() { return g_startup_module; }

// ---- Reload queue ----

SharedImageBlock* shared_image_create(std::string name, const std::uint8_t* bytes, std::size_t size) {
  // The block starts with one reference, which belongs to the caller. A push adds a second, so the
  // caller still has to release its own.
  auto* block = new SharedImageBlock;
  block->name = std::move(name);
  block->bytes.assign(bytes, bytes + size);
  return block;
}

void shared_image_release(SharedImageBlock* block) {
  // fetch_sub returns the count before the decrement: 2 leaves 1 and keeps the block, 1 leaves 0
  // and deletes it. The acquire-release order makes other threads' earlier writes visible before
  // the delete.
  if (block != nullptr && block->references.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) delete block;
}

void image_holder_assign(ImageHolder* holder, SharedImageBlock* block) {
  // The new reference is taken before the old one is released, so assigning the block already held
  // cannot drop its count to zero in between.
  if (block != nullptr) block->references.fetch_add(1, std::memory_order_relaxed);
  SharedImageBlock* old = holder->block;
  holder->block = block;
  shared_image_release(old);
}

void modloader_set_context(ModulePool* pool) {
  g_reload_pool = pool;
  // The command service of this program registers nothing, so the development command that
  // would call modloader_queue_image never exists.
}

bool modloader_queue_push(SharedImageBlock* block) {
  k::RtlEnterCriticalSection(&LoaderLock());
  // Room is reserved first, so a failure returns false without touching the block's reference
  // count.
  bool ok = QueueReserve(1);
  if (ok) {
    auto* holder = new ImageHolder;
    image_holder_assign(holder, block);
    g_queue.entries[g_queue.count++] = holder;
  }
  k::RtlLeaveCriticalSection(&LoaderLock());
  return ok;
}

void modloader_lock_construct() {
  k::RtlInitializeCriticalSection(&LoaderLock());
  globals_atexit(empty_exit_routine, &LoaderLock());  // never torn down
}

void modloader_queue_exit(void*) {
  // Whatever is still queued at exit is released; the queue is empty when nothing queued.
  modloader_release_array(g_queue.entries, g_queue.count);
  delete[] g_queue.entries;
  g_queue = ReloadQueue{};
}

namespace {

void modloader_queue_exit_register() { globals_atexit(modloader_queue_exit, nullptr); }

// The lock has the lower index because the queue functions depend on it.
constexpr GlobalInitializer kLoaderInitializers[] = {
    {430, modloader_lock_construct},
    {431, modloader_queue_exit_register},
};
}  // namespace

InitializerBlock module_loader_initializers() { return kLoaderInitializers; }

void modloader_queue_image() {
  // The message service has no message for the command, so there is nothing to queue.
}

// Links in push order, and a refused image does not stop those after it. Without a pool it returns
// false and leaves the queue as it is.
bool modloader_reload_all() {
  if (g_reload_pool == nullptr) return false;
  // Held through linking and emptying, so another thread's push waits and its image cannot be
  // released without having been linked.
  k::RtlEnterCriticalSection(&LoaderLock());
  bool linked = false;
  for (std::uint32_t i = 0; i < g_queue.count; ++i) {
    SharedImageBlock* block = g_queue.entries[i] != nullptr ? g_queue.entries[i]->block : nullptr;
    if (block == nullptr) continue;
    LinkReport report{QueuedReport, block};
    ModuleRecord* record = modloader_load(g_reload_pool, block->bytes.data(), block->bytes.size(), &report);
    if (record != nullptr) {
      // The slot list is not needed after a queued link, whereas the start-up load keeps its
      // record.
      modloader_free_record(record);
      linked = true;
    }
  }
  modloader_release_array(g_queue.entries, g_queue.count);
  delete[] g_queue.entries;
  // Resets the pointer and both numbers together; the next push allocates afresh.
  g_queue = ReloadQueue{};
  k::RtlLeaveCriticalSection(&LoaderLock());
  return linked;
}

void modloader_release_array(ImageHolder** entries, std::uint32_t number) {
  for (std::uint32_t i = 0; entries != nullptr && i < number; ++i) {
    if (entries[i] == nullptr) continue;
    // Assigning null gives up the holder's reference; the image survives if its sender still holds
    // one.
    image_holder_assign(entries[i], nullptr);
    delete entries[i];
    entries[i] = nullptr;
  }
}

void modloader_clear_pair(LinkReport* report) { *report = LinkReport{nullptr, nullptr}; }

std::uint32_t modloader_queue_size() {
  k::RtlEnterCriticalSection(&LoaderLock());
  // A snapshot: another thread may change the queue once the lock is left.
  const std::uint32_t n = g_queue.count;
  k::RtlLeaveCriticalSection(&LoaderLock());
  return n;
}

// ---- Export refresh ----

void module_exports_refresh() { module_exports_refresh_in(module_export_record()); }

void module_exports_refresh_in(const ExportRecord& exports) {
  // The count is read again after each entry: preparing a shape may not, but could, link.
  for (std::uint32_t i = 0; i < exports.shapes.size; ++i) {
    // The entry is fetched through data on each pass, so no pointer into the array is kept across
    // the call that may link.
    const auto* record = static_cast<const ShapeRef*>(exports.shapes.data[i].record);
    shape_points_get_seam(record->shape.resolve_as<Shape>());
  }
  // The shape set is optional: an unresolved handle skips its members.
  if (const auto* set = exports.shape_set.resolve_as<ShapeSet>()) {
    const ResourceHandle* members = shape_set_members(*set);
    for (std::uint32_t i = 0; i < kShapeSetMemberCount; ++i) {
      shape_points_get_seam(members[i].resolve_as<Shape>());
    }
  }
}

}  // namespace title
