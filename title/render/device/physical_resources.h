// Textures and vertex buffers in graphics memory: a header record, then memory of the size the
// header asks for, attached to it. Null when either allocation fails (the header is freed).
// Resources made here are never released while the title runs.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

D3DTexture* texture_create_physical(uint32_t width, uint32_t height, uint32_t format,
                                    int32_t exp_bias);
D3DVertexBuffer* vertex_buffer_create_physical(uint32_t length);

// The device's own creators, for callers that need no header of their own. Each gives null (the
// device logs the size and format) on failure.
// An index buffer of `length` bytes in `format` (D3DFMT_INDEX16 or D3DFMT_INDEX32).
D3DIndexBuffer* index_buffer_create(uint32_t length, uint32_t format);
// A render surface; `base` is its memory offset on the console (every surface here has its own
// storage, so it only documents the caller's layout).
D3DSurface* render_surface_create(uint32_t width, uint32_t height, uint32_t format,
                                  uint32_t multisample, uint32_t base);
// A plain texture: width, height, depth and levels go to the device unchanged.
D3DTexture* texture_create(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                           uint32_t format);

}  // namespace title
