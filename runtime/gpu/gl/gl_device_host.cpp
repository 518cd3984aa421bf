// Connects the device to the "gl" graphics system: its context and presenter.
#include "runtime/gpu/gl/gl_context.h"
#include "runtime/gpu/gl/gl_device.h"

namespace zev::gpu::gl {

void InstallGlDevice(GLContext& context, zev::ui::Presenter& presenter,
                     std::shared_ptr<ShaderStorage> shader_storage) {
  // The factory holds the context and presenter by reference and uses them whenever it runs, so
  // UninstallGlDevice must be called before either is destroyed. The shader storage is held by
  // shared ownership and needs no such care.
  SetDeviceBackendFactory([&context, &presenter,
                           shader_storage]() -> std::unique_ptr<DeviceBackend> {
    GlDeviceHost host;
    host.window = context.window();
    host.make_current = [&context] { return context.MakeCurrent(); };
    host.presenter = &presenter;
    host.shader_storage = shader_storage;
    return CreateGlBackend(std::move(host));
  });
}

void UninstallGlDevice() { SetDeviceBackendFactory({}); }

}  // namespace zev::gpu::gl
