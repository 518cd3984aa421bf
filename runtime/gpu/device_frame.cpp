// Device creation, targets, clears, resolves and the present.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/base/frame_events.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/gpu/device_calls.h"
#include "runtime/gpu/device_formats.h"
#include "runtime/gpu/frame_digest.h"
#include "runtime/gpu/video_mode.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

// Set once a device is fully created, and cleared by DestroyDevice if it still names the device
// being destroyed; a later creation replaces it.
D3DDevice* g_current_device = nullptr;

// 2^e as a float, as std::ldexp(1.0f, e) gives it: built from its bits where it is a normal float
// (every resolve's scale is; the library call was most of a resolve's cost), else the library's.
float PowerOfTwo(int32_t e) {
  // Outside this range the exponent field would be wrong: -127 would give field 0, which reads as
  // zero and not as a subnormal.
  if (e < -126 || e > 127) return std::ldexp(1.0f, e);
  // The exponent is stored with 127 added, above 23 mantissa bits left at zero: e = 3 gives 130 <<
  // 23 = 0x41000000, which is 8.0.
  return std::bit_cast<float>(static_cast<uint32_t>(e + 127) << 23);
}
std::atomic<uint32_t> g_next_resource_id{1};

// Texture holding the presented image as 8-bit BGRX words.
D3DTexture* MakeFrontBuffer(uint32_t width, uint32_t height) {
  auto* t = new D3DTexture();
  t->id = NextResourceId();
  t->width = width;
  t->height = height;
  t->format = D3DFMT_LIN_A8R8G8B8;
  t->pitch = width * 4;
  // The image starts as zeros. A row is width * 4 bytes without padding, so 1280 texels take 5120.
  t->storage.assign(static_cast<size_t>(t->pitch) * height);
  t->data = t->storage.data();
  return t;
}

}  // namespace

const char* ResourceKind(const D3DResource* r) {
  switch (r->type) {
    case D3DResourceType::kVertexBuffer: return "vb";
    case D3DResourceType::kIndexBuffer: return "ib";
    case D3DResourceType::kTexture: return "tex";
    case D3DResourceType::kSurface: return "surf";
    case D3DResourceType::kVertexDeclaration: return "decl";
    case D3DResourceType::kVertexShader: return "vs";
    case D3DResourceType::kPixelShader: return "ps";
  }
  return "res";
}

void HoldReference(D3DResource** slot, D3DResource* next) {
  // Holding the same resource again must change nothing, or its count would drift.
  if (*slot == next) return;
  // The new reference is taken before the old one is dropped, and the slot is changed in between.
  // If releasing the old resource destroys it, the slot no longer points to it and the new one is
  // already held.
  if (next != nullptr) next->ref_count.fetch_add(1);
  D3DResource* old = *slot;
  *slot = next;
  if (old != nullptr) D3DResource_Release(old);
}

uint32_t NextResourceId() { return g_next_resource_id.fetch_add(1); }
void ResetResourceIds() { g_next_resource_id.store(1); }

D3DDevice* CurrentDevice() { return g_current_device; }

int32_t CreateDeviceWithBackend(std::unique_ptr<DeviceBackend> backend,
                                const D3DPRESENT_PARAMETERS& parameters, D3DDevice** device_out) {
  *device_out = nullptr;
  // The upper limit keeps the sizes derived from it small: the front buffer is at most 8192 * 8192
  // * 4 bytes, 256 MiB, and its pitch fits easily in 32 bits.
  if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0 ||
      parameters.BackBufferWidth > 8192 || parameters.BackBufferHeight > 8192) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Device creation refused: back buffer {}x{}",
                  parameters.BackBufferWidth, parameters.BackBufferHeight);
    return D3DERR_INVALIDCALL;
  }
  // Ids restart with the device, so the same sequence of creations is given the same ids on each
  // run.
  ResetResourceIds();
  auto device = std::make_unique<D3DDevice>();
  auto& s = *device->state;
  s.owner = std::this_thread::get_id();
  s.parameters = parameters;
  // An interval of 0 in the parameters is the default and means one refresh period.
  s.present_interval = parameters.PresentationInterval == 0 ? D3DPRESENT_INTERVAL_ONE
                                                            : parameters.PresentationInterval;
  XVIDEO_MODE mode{};
  XGetVideoMode(&mode);
  s.refresh_hz = mode.RefreshRate;
  s.drawn_frames = DrawnFramePlan::FromFlags();
  device->backend = std::move(backend);

  auto* back = new D3DSurface();
  back->id = NextResourceId();
  back->width = parameters.BackBufferWidth;
  back->height = parameters.BackBufferHeight;
  back->format = D3DFMT_A2R10G10B10;
  back->is_back_buffer = true;
  // The slot is filled before Initialize so that the back end can reach the back buffer through
  // the device. It takes over the reference made at creation, so none is added.
  s.back_buffer = back;
  const int32_t status = device->backend->Initialize(*device);
  if (status < 0 || !device->backend->CreateSurfaceStorage(*back)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "Device creation failed on the {} back end: {:08X}",
                  device->backend->Name(), static_cast<uint32_t>(status));
    // The creation reference is dropped and the slot cleared before the unique_ptr destroys the
    // device on return. The caller's pointer stays null and the current device is unchanged.
    D3DResource_Release(back);
    s.back_buffer = nullptr;
    // When Initialize succeeds but the surface storage fails, status is not negative and would
    // read as success, so E_FAIL replaces it.
    return status < 0 ? status : E_FAIL;
  }
  // The back buffer now sits in two slots, back_buffer and render_target, and each owns a
  // reference; DestroyDevice releases both.
  back->ref_count.fetch_add(1);
  s.render_target = back;
  s.front_buffer = MakeFrontBuffer(back->width, back->height);
  *device_out = device.release();
  g_current_device = *device_out;
  return D3D_OK;
}

void DestroyDevice(D3DDevice* device) {
  if (device == nullptr) return;
  auto& s = *device->state;
  // Everything the state holds is let go while the device and its back end still exist, since the
  // back end goes with the device at the end.
  for (auto& sampler : s.samplers) Hold(&sampler.texture, static_cast<D3DTexture*>(nullptr));
  Hold(&s.declaration, static_cast<D3DVertexDeclaration*>(nullptr));
  Hold(&s.vertex_shader, static_cast<D3DVertexShader*>(nullptr));
  Hold(&s.pixel_shader, static_cast<D3DPixelShader*>(nullptr));
  Hold(&s.stream.buffer, static_cast<D3DVertexBuffer*>(nullptr));
  Hold(&s.indices, static_cast<D3DIndexBuffer*>(nullptr));
  Hold(&s.render_target, static_cast<D3DSurface*>(nullptr));
  Hold(&s.back_buffer, static_cast<D3DSurface*>(nullptr));
  Hold(&s.front_buffer, static_cast<D3DTexture*>(nullptr));
  for (auto& [key, program] : s.programs) {
    // The back end's part of the program is dropped first, while its shaders are still held. The
    // program owns a reference on each of the two shaders, released next.
    program->backend.reset();
    D3DResource_Release(program->vertex_shader);
    D3DResource_Release(program->pixel_shader);
  }
  s.programs.clear();
  if (g_current_device == device) g_current_device = nullptr;
  delete device;
}

bool ReadTarget(D3DDevice* device, const D3DSurface* surface, std::vector<float>* rgba) {
  if (device == nullptr || surface == nullptr || rgba == nullptr) return false;
  return device->backend->ReadTarget(*device, *surface, rgba);
}

}  // namespace zev::gpu

using namespace zev::gpu;

int32_t Direct3D_CreateDevice(uint32_t adapter, uint32_t device_type, void* focus_window,
                              uint32_t behaviour_flags, const D3DPRESENT_PARAMETERS* parameters,
                              D3DDevice** device_out) {
  (void)adapter, (void)device_type, (void)focus_window, (void)behaviour_flags;
  if (device_out == nullptr) return D3DERR_INVALIDCALL;
  *device_out = nullptr;
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  // The configured back end is passed through the digest wrapper before the device takes
  // ownership, so the device talks to whatever the wrapper returns.
  return CreateDeviceWithBackend(WithFrameDigestFromFlags(CreateConfiguredBackend()), *parameters,
                                 device_out);
}

void D3DDevice_Present(D3DDevice* device) {
  if (!ValidDevice(device, "D3DDevice_Present")) return;
  auto& s = *device->state;
  CallLog(device, "D3DDevice_Present");
  // The wait comes before the test for a drawn frame, so skipped frames are paced like drawn ones
  // and the game keeps its speed.
  s.pacer.Wait(s.present_interval, s.refresh_hz, cvars::frame_pacing);
  if (!FrameDrawn(device)) {
    // A true result means the back end has announced the present itself; notifying here as well
    // would count the frame twice.
    if (!device->backend->PresentOverlays(*device)) zev::frame::NotifyPresent();
    return;
  }
  const bool announced = device->backend->Present(*device, *s.front_buffer);
  // The generation marks the front buffer's contents as changed, though its CPU copy is filled
  // when D3DDevice_GetFrontBuffer asks for it.
  s.front_buffer->generation.fetch_add(1);
  s.presented = true;
  if (!announced) zev::frame::NotifyPresent();
}

bool D3DDevice_PresentIsPaced() { return cvars::frame_pacing; }

double D3DDevice_PacedFrameStartSeconds() { return PacedFrameStartSeconds(); }

void D3DDevice_SetRenderState_PresentInterval(D3DDevice* device, uint32_t interval) {
  if (!ValidDevice(device, "D3DDevice_SetRenderState_PresentInterval")) return;
  CallLog(device, "D3DDevice_SetRenderState_PresentInterval 0x{:X}", interval);
  // PeriodsFor returns 0 both for the immediate interval and for unknown words, so the immediate
  // one is tested by name.
  if (interval != D3DPRESENT_INTERVAL_IMMEDIATE && FramePacer::PeriodsFor(interval) == 0) {
    LogRefusedOnce("D3DDevice_SetRenderState_PresentInterval",
                   fmt::format("unknown interval 0x{:X}", interval));
    return;
  }
  device->state->present_interval = interval;
  device->backend->OnPresentIntervalChanged(*device);
}

uint32_t D3DDevice_InsertFence(D3DDevice* device) {
  if (!ValidDevice(device, "D3DDevice_InsertFence")) return 0;
  CallLog(device, "D3DDevice_InsertFence");
  // The fence is a counter on the device and the back end is not told of it. A refused call
  // returns 0.
  return ++device->state->fence;
}

D3DSurface* D3DDevice_GetRenderTarget(D3DDevice* device, uint32_t index) {
  if (!ValidDevice(device, "D3DDevice_GetRenderTarget")) return nullptr;
  CallLog(device, "D3DDevice_GetRenderTarget {}", index);
  if (index != 0) {
    LogRefusedOnce("D3DDevice_GetRenderTarget", fmt::format("target index {} (only 0)", index));
    return nullptr;
  }
  D3DSurface* t = device->state->render_target;
  // The caller gets a reference of its own and must release it.
  if (t != nullptr) t->ref_count.fetch_add(1);
  return t;
}

void D3DDevice_SetRenderTarget(D3DDevice* device, uint32_t index, D3DSurface* surface) {
  if (!ValidDevice(device, "D3DDevice_SetRenderTarget")) return;
  CallLog(device, "D3DDevice_SetRenderTarget {} {}", index, ResourceName(surface));
  // Null is refused and not treated as an unbind, so the earlier target stays bound.
  if (index != 0 || surface == nullptr) {
    LogRefusedOnce("D3DDevice_SetRenderTarget",
                   fmt::format("target index {} with {}", index, ResourceName(surface)));
    return;
  }
  Hold(&device->state->render_target, surface);
}

void D3DDevice_Clear(D3DDevice* device, uint32_t rect_count, const D3DRECT* rects, uint32_t flags,
                     uint32_t colour, float z, uint32_t stencil) {
  if (!ValidDevice(device, "D3DDevice_Clear")) return;
  CallLog(device, "D3DDevice_Clear {} 0x{:X} 0x{:08X} {} {}", rect_count, flags, colour, z,
          stencil);
  if (rect_count != 0 || rects != nullptr) {
    LogRefusedOnce("D3DDevice_Clear", "clear rectangles are not supported");
    return;
  }
  if ((flags & D3DCLEAR_TARGET) == 0) return;  // no depth or stencil buffers exist
  // The colour word is ARGB and the back end takes RGBA floats: 0x80FF0000 becomes {1, 0, 0,
  // 0.502}.
  const float c[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(colour & 0xFF) / 255.0f,
                      static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
  if (FrameDrawn(device)) device->backend->Clear(*device, flags, c);
}

void D3DDevice_Resolve(D3DDevice* device, uint32_t flags, const D3DRECT* source_rect,
                       D3DTexture* texture, const D3DPOINT* dest_point, uint32_t level,
                       uint32_t slice, const D3DVECTOR4* clear_colour, float clear_z,
                       uint32_t clear_stencil, const void* parameters) {
  (void)clear_colour, (void)clear_z, (void)clear_stencil, (void)parameters;
  if (!ValidDevice(device, "D3DDevice_Resolve")) return;
  CallLog(device, "D3DDevice_Resolve 0x{:08X} {} {}", flags, ResourceName(texture), level);
  auto& s = *device->state;
  if (texture == nullptr || level != 0 || slice != 0 || s.render_target == nullptr) {
    LogRefusedOnce("D3DDevice_Resolve",
                   fmt::format("resolve into {} level {} slice {}", ResourceName(texture), level,
                               slice));
    return;
  }
  // The low 26 bits must all be zero; the bits above them are the exponent bias read below.
  if ((flags & 0x03FFFFFFu) != 0) {
    LogRefusedOnce("D3DDevice_Resolve", fmt::format("unsupported flags 0x{:08X}", flags));
    return;
  }
  // Bits 26..31 hold a signed 6-bit exponent bias.
  int32_t bias = static_cast<int32_t>(flags >> 26);
  // Values from 32 up are the negative half: flags 0xFC000000 give 63, then -1, and with a texture
  // bias of 0 the scale is 0.5.
  if (bias >= 32) bias -= 64;
  ResolveCall r;
  r.source = s.render_target;
  r.texture = texture;
  r.scale = PowerOfTwo(bias + texture->exp_bias);
  // Without a source rectangle the whole target is resolved. A given one is clipped to the target,
  // then to the room left in the texture.
  D3DRECT rect{0, 0, static_cast<int32_t>(r.source->width), static_cast<int32_t>(r.source->height)};
  if (source_rect != nullptr) rect = *source_rect;
  rect.x1 = std::max(rect.x1, 0);
  rect.y1 = std::max(rect.y1, 0);
  rect.x2 = std::min<int32_t>(rect.x2, static_cast<int32_t>(r.source->width));
  rect.y2 = std::min<int32_t>(rect.y2, static_cast<int32_t>(r.source->height));
  r.dest = dest_point != nullptr ? *dest_point : D3DPOINT{0, 0};
  // A negative destination is refused, not clipped, so the subtractions below can only shrink the
  // rectangle's room.
  if (r.dest.x < 0 || r.dest.y < 0) {
    LogRefusedOnce("D3DDevice_Resolve",
                   fmt::format("destination point ({}, {})", r.dest.x, r.dest.y));
    return;
  }
  // In 64 bits: the caller's rectangle and point may sit anywhere in the 32-bit range.
  rect.x2 = static_cast<int32_t>(std::min<int64_t>(
      rect.x2, int64_t{rect.x1} + texture->width - r.dest.x));
  // A texture 256 high with destination y 200 leaves 56 rows, so a rectangle starting at y 0 ends
  // at 56 at most. With y1 and the destination both non-negative, the result fits back into 32
  // bits.
  rect.y2 = static_cast<int32_t>(std::min<int64_t>(
      rect.y2, int64_t{rect.y1} + texture->height - r.dest.y));
  // Nothing is left to copy when the source lies outside the target or the destination past the
  // texture's edge. That is a valid empty resolve, so it is not logged.
  if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1) return;
  r.rect = rect;
  if (FrameDrawn(device)) device->backend->Resolve(*device, r);
}

D3DTexture* D3DDevice_GetFrontBuffer(D3DDevice* device) {
  if (!ValidDevice(device, "D3DDevice_GetFrontBuffer")) return nullptr;
  CallLog(device, "D3DDevice_GetFrontBuffer");
  auto& s = *device->state;
  // There is no image until a drawn frame has been presented; skipped frames do not set this flag.
  if (!s.presented) return nullptr;
  device->backend->ReadFrontBuffer(*device, *s.front_buffer);
  // As with D3DDevice_GetRenderTarget, the caller owns this reference. The texture is the device's
  // own, so a later call refills the same one.
  s.front_buffer->ref_count.fetch_add(1);
  return s.front_buffer;
}
