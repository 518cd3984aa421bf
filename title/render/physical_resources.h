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

}  // namespace title
