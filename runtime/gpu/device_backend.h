// What a graphics back end implements, and the device state it reads at each draw. The console
// calls (device.h) keep the state, check every argument and hand the back end only calls that are
// valid; a back end never sees a null resource or an unknown code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gpu/device.h"
#include "runtime/gpu/device_pacing.h"
#include "runtime/gpu/drawn_frames.h"

namespace zev::gpu {

struct SamplerState {
  D3DTexture* texture = nullptr;
  uint32_t mag_filter = D3DTEXF_LINEAR;
  uint32_t min_filter = D3DTEXF_LINEAR;
  uint32_t address_u = D3DTADDRESS_WRAP;
  uint32_t address_v = D3DTADDRESS_WRAP;
  uint32_t border_colour = 0;
};

struct StreamSource {
  D3DVertexBuffer* buffer = nullptr;
  uint32_t offset = 0;
  uint32_t stride = 0;
};

// Everything a draw depends on. Kept by the device; back ends read it at draw time.
struct DeviceState {
  std::thread::id owner;  // the thread that created the device
  D3DPRESENT_PARAMETERS parameters{};
  D3DSurface* back_buffer = nullptr;   // owned (one reference)
  D3DSurface* render_target = nullptr; // target 0, one reference held
  std::array<uint32_t, 4> blend{0x00010001u, 0x00010001u, 0x00010001u, 0x00010001u};
  bool viewport_enable = true;
  bool z_enable = false;
  uint32_t cull_mode = 0;
  bool half_pixel_offset = false;
  bool high_precision_blend = false;
  float line_width = 1.0f;
  float point_size = 1.0f;
  bool point_sprite_enable = false;
  uint32_t present_interval = D3DPRESENT_INTERVAL_ONE;
  std::array<SamplerState, kD3DSamplerCount> samplers{};
  std::array<float, kD3DConstantRegisters * 4> vertex_constants{};
  std::array<float, kD3DConstantRegisters * 4> pixel_constants{};
  bool vertex_constants_dirty = true;
  bool pixel_constants_dirty = true;
  D3DVertexDeclaration* declaration = nullptr;
  D3DVertexShader* vertex_shader = nullptr;
  D3DPixelShader* pixel_shader = nullptr;
  StreamSource stream;
  D3DIndexBuffer* indices = nullptr;
  // Inline vertex block between BeginVertices and EndVertices.
  bool inline_open = false;
  uint32_t inline_type = 0;
  uint32_t inline_count = 0;
  uint32_t inline_stride = 0;
  std::vector<uint8_t> inline_data;
  std::vector<uint32_t> scratch_indices;
  uint32_t next_resource_id = 1;
  uint32_t fence = 0;
  // One text line per console call when set (the recording device sets it; tests may set it on
  // any device).
  std::function<void(const std::string&)> call_log;
  D3DTexture* front_buffer = nullptr;  // presented image as BGRX, kept for GetFrontBuffer
  bool presented = false;
  double refresh_hz = 60.0;  // of the video mode, read at creation
  FramePacer pacer;
  // Which presented frames reach the back end (all but under a test hook).
  DrawnFramePlan drawn_frames;
  // Programs linked by D3DVertexShader_Bind (or at first draw), by (vertex, pixel) shader id.
  std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<struct LinkedProgram>> programs;
  // Entries of `programs` found lately, each in the slot its key hashes to: a frame makes
  // hundreds of draws with a handful of programs, mostly in turns. Entries of `programs` live as
  // long as the device, so a slot is only ever replaced, never stale.
  struct RecentProgram {
    std::pair<uint32_t, uint32_t> key{0, 0};  // no shader has id 0
    struct LinkedProgram* program = nullptr;
  };
  static constexpr size_t kRecentPrograms = 64;
  std::array<RecentProgram, kRecentPrograms> recent_programs{};
};

// One draw as the back end receives it: the console primitive type, and the vertex bytes the draw
// reads (only that range) with the first vertex rebased to 0.
struct DrawCall {
  uint32_t primitive_type = 0;
  uint32_t vertex_count = 0;       // vertices in `vertices` (non-indexed: the draw's count)
  uint32_t stride = 0;
  const uint8_t* vertices = nullptr;  // first vertex read
  size_t vertex_bytes = 0;
  // Indexed draws: indices rebased so that 0 is the first vertex of `vertices`. For a quad list
  // they are already triangles (six per quad).
  const uint32_t* indices = nullptr;
  uint32_t index_count = 0;
  bool indexed = false;
  bool is_inline = false;
  // Where the bytes came from, for the recording's upload queries.
  uint32_t source_buffer_id = 0;
  size_t source_offset = 0;
};

struct ResolveCall {
  D3DSurface* source = nullptr;
  D3DTexture* texture = nullptr;
  float scale = 1.0f;  // 2^(resolve bias + texture bias)
  D3DRECT rect{};      // source rectangle, clipped to the surface and the texture
  D3DPOINT dest{};
};

// Linked program of a (vertex shader, pixel shader) pair.
struct LinkedProgram {
  D3DVertexShader* vertex_shader = nullptr;
  D3DPixelShader* pixel_shader = nullptr;
  bool ok = false;
  std::unique_ptr<BackendObject> backend;
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual const char* Name() const = 0;
  // Makes the back end ready on the calling thread and creates the back buffer's storage.
  // Returns D3D_OK or a negative status (with a log line).
  virtual int32_t Initialize(D3DDevice& device) = 0;
  // Compiles one shader stage; false and a log line with the label, stage and line on error.
  virtual bool CompileShader(D3DResource& shader, const std::string& label,
                             const std::string& source, bool pixel_stage) = 0;
  virtual bool LinkProgram(LinkedProgram& program, const D3DVertexDeclaration* declaration) = 0;
  virtual bool CreateSurfaceStorage(D3DSurface& surface) = 0;
  virtual void Clear(D3DDevice& device, uint32_t flags, const float colour[4]) = 0;
  virtual void Draw(D3DDevice& device, const DrawCall& draw, const LinkedProgram& program) = 0;
  virtual void Resolve(D3DDevice& device, const ResolveCall& resolve) = 0;
  // Shows the back buffer and keeps the presented image for ReadFrontBuffer. Pacing is the
  // caller's. Returns true when the frame was announced (zev::frame::NotifyPresent) by the
  // graphics system's presenter; otherwise the device announces it.
  virtual bool Present(D3DDevice& device, D3DTexture& front_buffer) = 0;
  // For a frame that is not drawn (drawn_frames.h): shows the overlays alone, so a system screen
  // still runs and takes its keys every frame, as it does when every frame is drawn. The back
  // buffer and the kept image stay as they are. Returns true when the frame was announced, as
  // Present does; the default shows nothing.
  virtual bool PresentOverlays(D3DDevice& device) {
    (void)device;
    return false;
  }
  // Fills `front_buffer`'s data with the last presented image as 8-bit BGRX words, top row first.
  // A back end may keep that image only from the first read on: the first read must come before
  // the next frame draws into the back buffer (the title reads right after it presents). The
  // default leaves it black.
  virtual void ReadFrontBuffer(D3DDevice& device, D3DTexture& front_buffer) {
    (void)device, (void)front_buffer;
  }
  // The surface's pixels as float RGBA, top row first (tests). False when not supported.
  virtual bool ReadTarget(D3DDevice& device, const D3DSurface& surface, std::vector<float>* rgba) {
    (void)device, (void)surface, (void)rgba;
    return false;
  }
  // The display's refresh rate in Hz when known (vsync is used only when it equals the mode's).
  virtual void OnPresentIntervalChanged(D3DDevice& device) { (void)device; }
};

// The back end the next Direct3D_CreateDevice uses. The graphics system installs its factory when
// it is set up; with none installed, devices are null devices.
using BackendFactory = std::function<std::unique_ptr<DeviceBackend>()>;
void SetDeviceBackendFactory(BackendFactory factory);
std::unique_ptr<DeviceBackend> CreateNullBackend();
// The installed factory's back end, or the null back end.
std::unique_ptr<DeviceBackend> CreateConfiguredBackend();

// Creates a device with the given back end, as Direct3D_CreateDevice does (tests and harnesses).
int32_t CreateDeviceWithBackend(std::unique_ptr<DeviceBackend> backend,
                                const D3DPRESENT_PARAMETERS& parameters, D3DDevice** device_out);
// Releases what the device holds and deletes it; resources the caller still holds stay valid
// CPU-side but must not be drawn with again.
void DestroyDevice(D3DDevice* device);

// The device Direct3D_CreateDevice made last (the one device of the title), or null.
D3DDevice* CurrentDevice();

// Reads a surface of any device (tests): float RGBA, top row first.
bool ReadTarget(D3DDevice* device, const D3DSurface* surface, std::vector<float>* rgba);

// Logs `message` once for the call site `site` (a string literal naming the call).
void LogRefusedOnce(const char* site, const std::string& message);

uint16_t GpuLogCategory();

}  // namespace zev::gpu
