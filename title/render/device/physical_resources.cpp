/*
 * Creates GPU resources in two ways. The physical creators build a header on the heap, allocate
 * graphics memory separately and then join the two, without using graphics_device. The other
 * creators forward to that device, so it has to exist before they are called. A physical resource
 * is two allocations, so teardown reads the data pointer before releasing the header and frees the
 * memory afterwards, as vertex_ring_destroy does.
 */
#include "render/device/physical_resources.h"

#include <new>

#include "render/frame/frame_globals.h"

namespace title {

namespace {
// Write-combined, read-write graphics memory on the console; the device ignores it.
constexpr uint32_t kPhysicalProtection = 0x20000404;
constexpr uint64_t kAnyAddress = ~uint64_t{0};
}  // namespace

D3DTexture* texture_create_physical(uint32_t width, uint32_t height, uint32_t format,
                                    int32_t exp_bias) {
  auto* header = new (std::nothrow) D3DTexture();
  if (header == nullptr) return nullptr;
  const uint32_t size = XGSetTextureHeader(width, height, 1, 0, format, exp_bias, 1, 0, 0, 0,
                                           header, nullptr, nullptr);
  // A size of 0 skips the allocation and takes the same failure path, so the header is freed
  // either way.
  void* memory = size == 0 ? nullptr : XPhysicalAlloc(size, kAnyAddress, 0, kPhysicalProtection);
  if (memory == nullptr) {
    delete header;
    return nullptr;
  }
  // The header was laid out from offset 0; this rebases it onto the real memory, so it must come
  // last.
  XGOffsetResourceAddress(header, memory);
  return header;
}

D3DVertexBuffer* vertex_buffer_create_physical(uint32_t length) {
  auto* header = new (std::nothrow) D3DVertexBuffer();
  if (header == nullptr) return nullptr;
  XGSetVertexBufferHeader(length, 0, 0, 0, header);
  void* memory = XPhysicalAlloc(length, kAnyAddress, 0, kPhysicalProtection);
  if (memory == nullptr) {
    delete header;
    return nullptr;
  }
  XGOffsetResourceAddress(header, memory);
  return header;
}

D3DIndexBuffer* index_buffer_create(uint32_t length, uint32_t format) {
  return D3DDevice_CreateIndexBuffer(graphics_device, length, 0, format, 0);
}

D3DSurface* render_surface_create(uint32_t width, uint32_t height, uint32_t format,
                                  uint32_t multisample, uint32_t base) {
  const D3DSURFACE_PARAMETERS parameters{base, 0, 0};
  return D3DDevice_CreateSurface(graphics_device, width, height, format, multisample, &parameters);
}

D3DTexture* texture_create(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                           uint32_t format) {
  // Resource type 17: a two-dimensional texture.
  return D3DDevice_CreateTexture(graphics_device, width, height, depth, levels, 0, format, 0, 17);
}

}  // namespace title
