// Loading graphics systems by plugin name, and what each makes of the title's device.
#include "runtime/gpu/device_backend.h"
#include "runtime/gpu/gl/gl_graphics_system.h"
#include "runtime/gpu/load_gpu_plugin.h"
#include "runtime/gpu/record/record_graphics_system.h"
#include "runtime/ui/windowed_app_context.h"
#include "tests/gpu/gpu_test_support.h"

namespace prismora::test::gpu {
namespace {

// Checks which graphics system each plugin name yields, that an unknown name yields null, and
// which device backend results. Setup of the recording system makes later Direct3D_CreateDevice
// calls return recording devices, until the backend factory is replaced.
TEST(GpuPlugin, NamesSelectTheGraphicsSystem) {
  auto gl = zev::system::LoadGpuPlugin("gl");
  ASSERT_NE(gl, nullptr);
  EXPECT_NE(dynamic_cast<zev::gpu::gl::GLGraphicsSystem*>(gl.get()), nullptr);
  auto record = zev::system::LoadGpuPlugin("record");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->name(), "record");
  EXPECT_EQ(zev::system::LoadGpuPlugin("nosuch"), nullptr);
}

TEST(GpuPlugin, RecordingSystemMakesRecordingDevicesAndNoneMakesNullDevices) {
  zev::gpu::record::RecordGraphicsSystem record;
  zev::ui::SDLWindowedAppContext context;
  ASSERT_EQ(record.Setup(context), zev::gpu::kStatusSuccess);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 36;
  D3DDevice* d = nullptr;
  ASSERT_EQ(Direct3D_CreateDevice(0, 1, nullptr, 0, &p, &d), D3D_OK);
  D3DDevice_SetRenderState_ZEnable(d, 0);
  EXPECT_EQ(d->backend->Name(), std::string("record"));
  // The call just made must be the last recorded line, which shows that the device writes into
  // this system's recording.
  EXPECT_EQ(record.recording()->lines.back(), "D3DDevice_SetRenderState_ZEnable 0");
  zev::gpu::DestroyDevice(d);
  // An empty factory takes the recording system's place, so the same create call now gives a
  // device with the null backend.
  zev::gpu::SetDeviceBackendFactory({});
  ASSERT_EQ(Direct3D_CreateDevice(0, 1, nullptr, 0, &p, &d), D3D_OK);
  EXPECT_EQ(d->backend->Name(), std::string("null"));
  zev::gpu::DestroyDevice(d);
}

}  // namespace
}  // namespace prismora::test::gpu
