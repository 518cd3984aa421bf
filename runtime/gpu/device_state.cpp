// Render states, samplers, constant registers, declarations, shaders and programs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "runtime/gpu/device_calls.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

// Checks state changes, records them in `device->state`, and builds the shaders and linked
// programs that draws need. The setters check the device, log the call and then judge the
// arguments, so a refused call still shows in the call log and leaves the earlier value in place.
// Shaders are compiled when created; a vertex and pixel pair is linked on first request and kept
// in a cache in the device state, with a small table of recent programs in front of it.
// D3DVertexShader_Bind can fill that cache ahead of the first draw.
bool KnownBlendFactor(D3DBLEND factor) {
  const auto f = static_cast<uint32_t>(factor);
  // The accepted codes have gaps: 0, 1, 4 to 11 and 16 pass, while 2, 3 and 12 to 15 are refused.
  return f <= 1 || (f >= 4 && f <= 11) || f == 16;
}
bool KnownBlendGroup(D3DBlendGroup g) {
  // The operation is checked as a range, so this relies on kRevSubtract being the highest
  // supported value.
  return KnownBlendFactor(g.src) && g.op <= D3DBLENDOP::kRevSubtract && KnownBlendFactor(g.dest);
}

// Only float vectors of one to four components pass; one element of another type makes
// D3DDevice_CreateVertexDeclaration refuse the whole list.
bool KnownDeclType(uint32_t t) {
  return t == D3DDECLTYPE_FLOAT1 || t == D3DDECLTYPE_FLOAT2 || t == D3DDECLTYPE_FLOAT3 ||
         t == D3DDECLTYPE_FLOAT4;
}
bool KnownUsage(uint8_t u) {
  return u == D3DDECLUSAGE_POSITION || u == D3DDECLUSAGE_NORMAL ||
         u == D3DDECLUSAGE_TEXCOORD || u == D3DDECLUSAGE_COLOR;
}

// Must pass before `samplers` is indexed, since the number comes straight from the caller.
bool ValidSampler(uint32_t sampler, const char* site) {
  if (sampler < kD3DSamplerCount) return true;
  LogRefusedOnce(site, fmt::format("sampler {} out of range", sampler));
  return false;
}

void SetConstants(D3DDevice* device, const char* site, uint32_t start, const float* data,
                  uint32_t count, bool pixel) {
  if (!ValidDevice(device, site)) return;
  CallLog(device, "{} {} {}", site, start, count);
  // `start` is tested first so that the subtraction cannot wrap, and subtracting avoids a sum that
  // could overflow. With 256 registers, start 250 accepts a count of 6 and refuses 7. A null
  // pointer is refused even when the count is 0.
  if (data == nullptr || start >= kD3DConstantRegisters ||
      count > kD3DConstantRegisters - start) {
    LogRefusedOnce(site, fmt::format("registers {}..{} (of 256)", start,
                                     static_cast<uint64_t>(start) + count));
    return;
  }
  auto& s = *device->state;
  float* regs = pixel ? s.pixel_constants.data() : s.vertex_constants.data();
  // A register is four floats, or 16 bytes: start 10 with count 2 copies 32 bytes over floats 40
  // to 47. The dirty flag set next covers the whole bank, not just this range.
  std::memcpy(regs + static_cast<size_t>(start) * 4, data, static_cast<size_t>(count) * 16);
  (pixel ? s.pixel_constants_dirty : s.vertex_constants_dirty) = true;
}

// Shared by both shader kinds: T picks the resource type, while `pixel` tells the backend which
// stage to compile, so the two must agree.
template <typename T>
T* CreateShader(D3DDevice* device, const D3DShaderCode* code, bool pixel, const char* site) {
  if (!ValidDevice(device, site)) return nullptr;
  if (code == nullptr || code->source == nullptr) {
    LogRefusedOnce(site, "no shader code");
    return nullptr;
  }
  // The label is optional, and the fallback keeps a null pointer out of the stored label and the
  // log line.
  const char* label = code->label != nullptr ? code->label : "(unnamed)";
  auto* shader = new T();
  shader->id = NextResourceId();
  shader->label = label;
  shader->source = code->source;
  CallLog(device, "{} {} {}", site, label, ResourceName(shader));
  // Compiling here means a bad shader is reported to its creator as null rather than at a later
  // draw. The release drops the unfinished shader.
  if (!device->backend->CompileShader(*shader, shader->label, shader->source, pixel)) {
    D3DResource_Release(shader);
    return nullptr;
  }
  return shader;
}

}  // namespace

// Finds or links the program of the bound shader pair; null when it cannot be linked.
const LinkedProgram* FindOrLinkProgram(D3DDevice* device, D3DVertexShader* vs, D3DPixelShader* ps,
                                       const D3DVertexDeclaration* declaration) {
  auto& state = *device->state;
  auto& programs = state.programs;
  // The key is the pair of ids alone, so the declaration passed at the first link is the only one
  // LinkProgram sees for this pair; later calls with another declaration get the same program.
  // Both shaders must be non-null.
  const auto key = std::make_pair(vs->id, ps->id);
  // The shaders of a program are often made one after the other (ids n and n + 1): a sum of the
  // ids would put most programs in one slot, so each id is scattered over the top bits first.
  static_assert(DeviceState::kRecentPrograms == 64, "the slot is the hash's top six bits");
  // The products wrap at 32 bits by design, and the top six bits choose the slot. Ids 1 and 2 give
  // a hash starting 0x95, slot 37; ids 3 and 4 give one starting 0xCD, slot 51.
  const uint32_t hash = key.first * 0x9E3779B1u ^ key.second * 0x85EBCA77u;
  auto& recent = state.recent_programs[hash >> 26];
  // Different pairs can share a slot, so the full key is compared; a null program marks a slot not
  // yet filled.
  if (recent.program != nullptr && recent.key == key) {
    // Failed links are remembered as well: the pair keeps returning null without being linked
    // again on each request.
    return recent.program->ok ? recent.program : nullptr;
  }
  auto it = programs.find(key);
  if (it == programs.end()) {
    auto p = std::make_unique<LinkedProgram>();
    // Filled in before linking, because LinkProgram receives the shaders only through this object.
    p->vertex_shader = vs;
    p->pixel_shader = ps;
    vs->ref_count.fetch_add(1);  // the cache keeps its shaders alive
    ps->ref_count.fetch_add(1);
    p->ok = device->backend->LinkProgram(*p, declaration);
    it = programs.emplace(key, std::move(p)).first;
  }
  // The newest pair takes over the slot. The raw pointer stays good while the map grows, because
  // each program is its own allocation; code that removes a program from the map must also clear
  // its slot here.
  recent = {key, it->second.get()};
  return it->second->ok ? it->second.get() : nullptr;
}

}  // namespace zev::gpu

using namespace zev::gpu;

void D3DDevice_SetBlendState(D3DDevice* device, uint32_t target_index, uint32_t word) {
  if (!ValidDevice(device, "D3DDevice_SetBlendState")) return;
  CallLog(device, "D3DDevice_SetBlendState {} 0x{:08X}", target_index, word);
  // The index is tested before the array is touched, and both halves of the word must be valid, so
  // a good colour group with a bad alpha group changes nothing. The word is stored packed, as it
  // came.
  const bool ok = target_index < 4 && KnownBlendGroup(D3DBlendColourGroup(word)) &&
                  KnownBlendGroup(D3DBlendAlphaGroup(word));
  if (!ok) {
    LogRefusedOnce("D3DDevice_SetBlendState",
                   fmt::format("target {} word 0x{:08X}", target_index, word));
    return;
  }
  device->state->blend[target_index] = word;
}

// Defines one setter for each on/off state. Any nonzero value counts as on, and no value is
// refused.
#define ZEV_BOOL_STATE(Name, field)                                          \
  void D3DDevice_SetRenderState_##Name(D3DDevice* device, uint32_t value) {  \
    if (!ValidDevice(device, "D3DDevice_SetRenderState_" #Name)) return;     \
    CallLog(device, "D3DDevice_SetRenderState_" #Name " {}", value);        \
    device->state->field = value != 0;                                       \
  }
ZEV_BOOL_STATE(ViewportEnable, viewport_enable)
ZEV_BOOL_STATE(HalfPixelOffset, half_pixel_offset)
ZEV_BOOL_STATE(HighPrecisionBlendEnable, high_precision_blend)
ZEV_BOOL_STATE(PointSpriteEnable, point_sprite_enable)
#undef ZEV_BOOL_STATE

// There is no depth buffer and nothing is culled: the title only ever turns both off.
void D3DDevice_SetRenderState_ZEnable(D3DDevice* device, uint32_t enable) {
  if (!ValidDevice(device, "D3DDevice_SetRenderState_ZEnable")) return;
  CallLog(device, "D3DDevice_SetRenderState_ZEnable {}", enable);
  // A request to turn it on is reported but stores nothing, so drawing goes on without depth.
  if (enable != 0) LogRefusedOnce("D3DDevice_SetRenderState_ZEnable", "depth test requested");
}

void D3DDevice_SetRenderState_CullMode(D3DDevice* device, uint32_t mode) {
  if (!ValidDevice(device, "D3DDevice_SetRenderState_CullMode")) return;
  CallLog(device, "D3DDevice_SetRenderState_CullMode {}", mode);
  // Mode 0 passes silently; any other is only reported.
  if (mode != 0) LogRefusedOnce("D3DDevice_SetRenderState_CullMode", "culling requested");
}

void D3DDevice_SetRenderState_LineWidth(D3DDevice* device, float width) {
  if (!ValidDevice(device, "D3DDevice_SetRenderState_LineWidth")) return;
  CallLog(device, "D3DDevice_SetRenderState_LineWidth {}", width);
  // Written as a negated comparison so that NaN is refused too, since every comparison with NaN is
  // false. Accepted widths lie above 0 and up to 256, which also excludes infinity.
  if (!(width > 0.0f) || width > 256.0f) {
    LogRefusedOnce("D3DDevice_SetRenderState_LineWidth", fmt::format("width {}", width));
    return;
  }
  device->state->line_width = width;
}

void D3DDevice_SetRenderState_PointSize(D3DDevice* device, float size) {
  if (!ValidDevice(device, "D3DDevice_SetRenderState_PointSize")) return;
  CallLog(device, "D3DDevice_SetRenderState_PointSize {}", size);
  // The same form as for line width, and NaN is caught the same way.
  if (!(size > 0.0f) || size > 256.0f) {
    LogRefusedOnce("D3DDevice_SetRenderState_PointSize", fmt::format("size {}", size));
    return;
  }
  device->state->point_size = size;
}

void D3DDevice_SetTexture(D3DDevice* device, uint32_t sampler, D3DBaseTexture* texture) {
  if (!ValidDevice(device, "D3DDevice_SetTexture")) return;
  CallLog(device, "D3DDevice_SetTexture {} {}", sampler, ResourceName(texture));
  // Checked before Hold, which is given the address of the sampler's own slot.
  if (!ValidSampler(sampler, "D3DDevice_SetTexture")) return;
  Hold(&device->state->samplers[sampler].texture, texture);
}

// `valid` is an expression pasted into the body that refers to the setter's parameter, so that
// parameter has to stay named `v`. A refused value leaves the sampler's field as it was.
#define ZEV_SAMPLER_STATE(Name, field, valid)                                               \
  void D3DDevice_SetSamplerState_##Name(D3DDevice* device, uint32_t sampler, uint32_t v) { \
    if (!ValidDevice(device, "D3DDevice_SetSamplerState_" #Name)) return;                   \
    CallLog(device, "D3DDevice_SetSamplerState_" #Name " {} {}", sampler, v);               \
    if (!ValidSampler(sampler, "D3DDevice_SetSamplerState_" #Name)) return;                 \
    if (!(valid)) {                                                                         \
      LogRefusedOnce("D3DDevice_SetSamplerState_" #Name, fmt::format("value {}", v));       \
      return;                                                                               \
    }                                                                                       \
    device->state->samplers[sampler].field = v;                                             \
  }
// The filters accept a range of values up to linear, the address modes only the three listed, and
// the border colour only 0.
ZEV_SAMPLER_STATE(MagFilter, mag_filter, v <= D3DTEXF_LINEAR)
ZEV_SAMPLER_STATE(MinFilter, min_filter, v <= D3DTEXF_LINEAR)
ZEV_SAMPLER_STATE(AddressU, address_u,
                  v == D3DTADDRESS_WRAP || v == D3DTADDRESS_CLAMP || v == D3DTADDRESS_BORDER)
ZEV_SAMPLER_STATE(AddressV, address_v,
                  v == D3DTADDRESS_WRAP || v == D3DTADDRESS_CLAMP || v == D3DTADDRESS_BORDER)
ZEV_SAMPLER_STATE(BorderColor, border_colour, v == 0)
#undef ZEV_SAMPLER_STATE

void D3DDevice_SetVertexShaderConstantF(D3DDevice* device, uint32_t start, const float* data,
                                        uint32_t count) {
  // The count is in registers of four floats, so a 4 x 4 matrix takes a count of 4.
  SetConstants(device, "D3DDevice_SetVertexShaderConstantF", start, data, count, false);
}

void D3DDevice_SetPixelShaderConstantF(D3DDevice* device, uint32_t start, const float* data,
                                       uint32_t count) {
  SetConstants(device, "D3DDevice_SetPixelShaderConstantF", start, data, count, true);
}

D3DVertexDeclaration* D3DDevice_CreateVertexDeclaration(D3DDevice* device,
                                                        const D3DVERTEXELEMENT9* elements) {
  if (!ValidDevice(device, "D3DDevice_CreateVertexDeclaration")) return nullptr;
  if (elements == nullptr) {
    LogRefusedOnce("D3DDevice_CreateVertexDeclaration", "no element list");
    return nullptr;
  }
  // Held by a unique_ptr while the list is checked, so each early return frees the partly filled
  // declaration.
  auto decl = std::make_unique<D3DVertexDeclaration>();
  // The list has no length of its own, so this bounds how far it is read. The end marker must be
  // among the first 64 entries, which leaves room for 63 elements.
  constexpr int kMaxElements = 64;
  bool ended = false;
  for (int i = 0; i < kMaxElements; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    // Tested before the checks below, which would refuse the marker for its nonzero stream.
    if (e.Stream == 0xFF) {
      ended = true;
      break;
    }
    // All elements must come from stream 0 with usage index 0, so a second set of texture
    // coordinates is refused. Offsets are taken as given.
    if (e.Stream != 0 || !KnownDeclType(e.Type) || !KnownUsage(e.Usage) || e.UsageIndex != 0) {
      LogRefusedOnce("D3DDevice_CreateVertexDeclaration",
                     fmt::format("element {}: stream {} type 0x{:X} usage {} index {}", i,
                                 e.Stream, e.Type, e.Usage, e.UsageIndex));
      return nullptr;
    }
    decl->elements.push_back(e);
  }
  // A list that starts with the marker is accepted and gives a declaration without elements.
  if (!ended) {
    LogRefusedOnce("D3DDevice_CreateVertexDeclaration", "no end marker within 64 elements");
    return nullptr;
  }
  decl->id = NextResourceId();
  // The line grows with the element count, so it is built only when someone is listening. Each
  // element adds its offset in decimal, its type in hexadecimal and its usage in decimal.
  if (CallLogListening(device)) {
    std::string line = fmt::format("D3DDevice_CreateVertexDeclaration {}", ResourceName(decl.get()));
    for (const auto& e : decl->elements) {
      fmt::format_to(std::back_inserter(line), " {}:{:X}:{}", e.Offset, e.Type, e.Usage);
    }
    device->state->call_log(line);
  }
  // Ownership passes to the caller, who gives it up through D3DResource_Release.
  return decl.release();
}

D3DVertexShader* D3DDevice_CreateVertexShader(D3DDevice* device, const D3DShaderCode* code) {
  return CreateShader<D3DVertexShader>(device, code, false, "D3DDevice_CreateVertexShader");
}

D3DPixelShader* D3DDevice_CreatePixelShader(D3DDevice* device, const D3DShaderCode* code) {
  return CreateShader<D3DPixelShader>(device, code, true, "D3DDevice_CreatePixelShader");
}

bool D3DVertexShader_Bind(D3DVertexShader* vertex_shader, uint32_t flags,
                          D3DVertexDeclaration* declaration, const uint32_t* strides,
                          D3DPixelShader* pixel_shader) {
  (void)flags, (void)strides;
  // The call has no device parameter, so the current device is used.
  D3DDevice* device = CurrentDevice();
  if (!ValidDevice(device, "D3DVertexShader_Bind")) return false;
  CallLog(device, "D3DVertexShader_Bind {} {} {}", ResourceName(vertex_shader),
          ResourceName(declaration), ResourceName(pixel_shader));
  if (vertex_shader == nullptr || pixel_shader == nullptr) {
    LogRefusedOnce("D3DVertexShader_Bind", "missing shader");
    return false;
  }
  // This links the pair, or finds it already linked, without making it current;
  // D3DDevice_SetVertexShader and D3DDevice_SetPixelShader do that. False also covers a pair whose
  // link failed earlier.
  return FindOrLinkProgram(device, vertex_shader, pixel_shader, declaration) != nullptr;
}

void D3DDevice_SetVertexDeclaration(D3DDevice* device, D3DVertexDeclaration* declaration) {
  if (!ValidDevice(device, "D3DDevice_SetVertexDeclaration")) return;
  CallLog(device, "D3DDevice_SetVertexDeclaration {}", ResourceName(declaration));
  Hold(&device->state->declaration, declaration);
}

// Only records the shader. The two stages are set by separate calls, so in between the state may
// hold a pair that was never meant to be linked, and nothing is linked here.
void D3DDevice_SetVertexShader(D3DDevice* device, D3DVertexShader* shader) {
  if (!ValidDevice(device, "D3DDevice_SetVertexShader")) return;
  CallLog(device, "D3DDevice_SetVertexShader {}", ResourceName(shader));
  Hold(&device->state->vertex_shader, shader);
}

// A pair already joined through D3DVertexShader_Bind is later found in the program cache without
// linking again.
void D3DDevice_SetPixelShader(D3DDevice* device, D3DPixelShader* shader) {
  if (!ValidDevice(device, "D3DDevice_SetPixelShader")) return;
  CallLog(device, "D3DDevice_SetPixelShader {}", ResourceName(shader));
  Hold(&device->state->pixel_shader, shader);
}
