// Sampler 0's addressing in u and v together, as the world's textured draws set and restore it.
#pragma once

#include "runtime/gpu/device.h"

namespace title {

inline void sampler0_address(D3DDevice* device, uint32_t mode) {
  D3DDevice_SetSamplerState_AddressU(device, 0, mode);
  D3DDevice_SetSamplerState_AddressV(device, 0, mode);
}

}  // namespace title
