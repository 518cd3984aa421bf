// The title's use of the data-module loader: the start-up load of the data file, the per-frame linking of queued images and the export refresh that prepares shapes.
#pragma once

#include "foundation/global_construction.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/kernel/kernel_types.h"
#include "foundation/datamodule/data_handle_pool.h"
#include "foundation/datamodule/data_module_link.h"
#include "foundation/game_files.h"

namespace title {

// ---- Start-up load ----

// Loads and links the title's data file into the start-up pool. Every failure (loader
// initialisation, open, size limit, read, refused image) logs the file and the fault and takes
// the disc-error path.
void module_load_startup();
// The same with a given loader initialisation; true when the module is linked.
bool module_load_startup_with(int (*init)());
// Steps from the open to the refresh for any pool: reads the file whole (refused above
// kDataModuleSizeLimit before it is read), links it with reports logged at warn, refreshes the
// exports. False after the disc-error path.
bool module_load_file(ModulePool* pool, const char* guest_path, ModuleRecord** module);

ModulePool* module_startup_pool();
ModuleRecord* module_startup_module();

// ---- Reload queue ----

// An image shared between the code that received it and the queue: freed when the last
// reference is released. `name` is used in log lines.
struct SharedImageBlock {
  std::atomic<std::int32_t> references{1};
  std::string name;
  std::vector<std::uint8_t> bytes;
};
struct ImageHolder {
  SharedImageBlock* block = nullptr;
};
SharedImageBlock* shared_image_create(std::string name, const std::uint8_t* bytes, std::size_t size);
void shared_image_release(SharedImageBlock* block);
// Takes a reference to `block` (may be null), then releases the one held before.
void image_holder_assign(ImageHolder* holder, SharedImageBlock* block);

// Stores the pool as the reload pool and offers the development command (which this program's
// command service never registers, so nothing fills the queue by itself).
void modloader_set_context(ModulePool* pool);
// Appends a holder of `block` to the reload queue under the loader lock (what the development
// command's handler does with each received image).
bool modloader_queue_push(SharedImageBlock* block);
// The development command's handler; the message service has nothing, so it returns at once.
void modloader_queue_image();
// Links every queued image into the reload pool under the loader lock, then empties the queue.
// A refused image is logged at warn with its name and dropped. True when anything linked.
bool modloader_reload_all();
// Releases the holders among the first `number` entries and frees them.
void modloader_release_array(ImageHolder** entries, std::uint32_t number);
// Clears both words of a link report.
void modloader_clear_pair(LinkReport* report);
// Number of images waiting (tests).
std::uint32_t modloader_queue_size();

// The loader's lock (index 430) and the reload queue's release at exit (index 431) in the
// title's construction sequence.
void modloader_lock_construct();
void modloader_queue_exit(void* unused);
InitializerBlock module_loader_initializers();

// Builds the point lists of every exported shape and of the shape set's twelve shapes.
void module_exports_refresh();
void module_exports_refresh_in(const ExportRecord& exports);

}  // namespace title
