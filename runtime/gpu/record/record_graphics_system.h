// The "record" graphics system: no window surface and no presenter; every device the title creates
// is a recording device (each call logged as one text line), for tests of the whole program.
#pragma once

#include <memory>

#include "runtime/gpu/graphics_system.h"
#include "runtime/gpu/record/record_device.h"

namespace zev::gpu::record {

class RecordGraphicsSystem final : public GraphicsSystem {
 public:
  RecordGraphicsSystem();
  ~RecordGraphicsSystem() override;

  std::string_view name() const override { return "record"; }
  // Makes later devices recording devices. Always succeeds.
  uint32_t Setup(ui::WindowedAppContext& context) override;
  ui::Presenter* presenter() override { return nullptr; }
  ImmediateDrawerSource* immediate_drawer_source() override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking) override;

  // What the devices made since Setup recorded.
  const std::shared_ptr<Recording>& recording() const { return recording_; }

 private:
  std::shared_ptr<Recording> recording_ = std::make_shared<Recording>();
  bool installed_ = false;
};

}  // namespace zev::gpu::record
