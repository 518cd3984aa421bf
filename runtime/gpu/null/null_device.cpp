// The null device: every call is checked and kept as state, nothing is drawn, presents are paced
// and the front buffer stays black. It stands in when no graphics system is loaded.
#include "runtime/gpu/device_backend.h"

namespace zev::gpu {
namespace {

class NullBackend final : public DeviceBackend {
 public:
  const char* Name() const override { return "null"; }
  int32_t Initialize(D3DDevice&) override { return D3D_OK; }
  bool CompileShader(D3DResource&, const std::string&, const std::string&, bool) override {
    return true;
  }
  bool LinkProgram(LinkedProgram&, const D3DVertexDeclaration*) override { return true; }
  bool CreateSurfaceStorage(D3DSurface&) override { return true; }
  void Clear(D3DDevice&, uint32_t, const float*) override {}
  void Draw(D3DDevice&, const DrawCall&, const LinkedProgram&) override {}
  void Resolve(D3DDevice&, const ResolveCall&) override {}
  bool Present(D3DDevice&, D3DTexture&) override { return false; }
};

}  // namespace

std::unique_ptr<DeviceBackend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace zev::gpu
