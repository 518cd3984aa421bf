/*
 * Setup installs a factory that gives each new device a recording back end, all of them writing
 * into this object's one Recording.
 */
#include "runtime/gpu/record/record_graphics_system.h"

#include "runtime/gpu/device_backend.h"

namespace zev::gpu::record {

RecordGraphicsSystem::RecordGraphicsSystem() = default;

RecordGraphicsSystem::~RecordGraphicsSystem() {
  // Without a Setup there is nothing to undo, and a factory installed by someone else stays.
  if (installed_) SetDeviceBackendFactory({});
}

uint32_t RecordGraphicsSystem::Setup(ui::WindowedAppContext& context) {
  (void)context;
  // The factory shares ownership of the recording instead of pointing at this object.
  auto recording = recording_;
  SetDeviceBackendFactory([recording] { return CreateRecordingBackend(recording); });
  installed_ = true;
  return kStatusSuccess;
}

void RecordGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                                   uint32_t title_id, bool blocking) {
  (void)cache_root, (void)title_id, (void)blocking;  // recorded shaders are never compiled
}

}  // namespace zev::gpu::record
