// The console graphics device, under the console's own names. The title calls these exactly as it
// would on the console; each call checks its arguments, updates the device state kept here and
// forwards to the device's back end (OpenGL, the recording device for tests, or the null device).
//
// Conventions every back end keeps (see docs/decisions.md, "Runtime: graphics device"):
// - Targets store their top row first; the present flips once.
// - Vertex and index buffers are CPU memory: Lock and Unlock make no graphics-API call and are
//   safe on any thread. A draw uses the contents held at draw time and uploads only the range it
//   reads.
// - Constant registers c0-c255 of each stage and every render and sampler state live in the
//   device, so they survive program changes.
// - A misused call (bad index, unknown code, null resource, missing program or stream) is refused
//   and logged once per call site; it never reaches the back end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zev::gpu {
class DeviceBackend;
struct DeviceState;
// What a back end attaches to a resource (a GL texture, a compiled shader...). Owned by the
// resource, released with it.
class BackendObject {
 public:
  virtual ~BackendObject() = default;
};
}  // namespace zev::gpu

// ---- Codes ---------------------------------------------------------------------------------

// Primitive types.
enum D3DPRIMITIVETYPE : uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLEFAN = 5,
  D3DPT_TRIANGLESTRIP = 6,
  D3DPT_RECTLIST = 8,  // three corners; the fourth is v0 + v2 - v1
  D3DPT_QUADLIST = 13,
};

// Format words the title uses (the device refuses any other word).
constexpr uint32_t D3DFMT_A8R8G8B8 = 0x18280186;           // 32-bit ARGB texels
constexpr uint32_t D3DFMT_LIN_A8R8G8B8 = 0x18280086;       // the same, untiled
constexpr uint32_t D3DFMT_L8 = 0x28000002;                 // one 8-bit channel
constexpr uint32_t D3DFMT_A2R10G10B10 = 0x28280136;        // back and front buffer
constexpr uint32_t D3DFMT_A2B10G10R10F_EDRAM = 0x1A2201BF; // 10-bit float render surface
constexpr uint32_t D3DFMT_A2B10G10R10_AS_16 = 0x182801B6;  // 2:10:10:10, filtered at 16 bits
constexpr uint32_t D3DFMT_A16B16G16R16 = 0x1A20015A;       // four 16-bit channels
constexpr uint32_t D3DFMT_INDEX16 = 1;
constexpr uint32_t D3DFMT_INDEX32 = 6;

// Vertex declaration element types and usages.
enum D3DDECLTYPE : uint32_t {
  D3DDECLTYPE_FLOAT1 = 0x2C83A4,
  D3DDECLTYPE_FLOAT2 = 0x2C23A5,
  D3DDECLTYPE_FLOAT3 = 0x2A23B9,
  D3DDECLTYPE_FLOAT4 = 0x1A23A6,
  D3DDECLTYPE_UNUSED = 0xFFFFFFFF,
};
enum D3DDECLUSAGE : uint8_t {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_COLOR = 10,
};

// Clear flags.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;
constexpr uint32_t D3DCLEAR_HISTENCIL = 0x8;

// Sampler state values.
constexpr uint32_t D3DTEXF_POINT = 0;
constexpr uint32_t D3DTEXF_LINEAR = 1;
constexpr uint32_t D3DTADDRESS_WRAP = 0;
constexpr uint32_t D3DTADDRESS_CLAMP = 2;
constexpr uint32_t D3DTADDRESS_BORDER = 6;

// Presentation intervals.
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr uint32_t D3DPRESENT_INTERVAL_TWO = 2;
constexpr uint32_t D3DPRESENT_INTERVAL_THREE = 4;
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

constexpr int32_t D3D_OK = 0;
constexpr int32_t D3DERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t D3DERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

constexpr uint32_t kD3DSamplerCount = 16;
constexpr uint32_t kD3DConstantRegisters = 256;

// ---- Plain structures ----------------------------------------------------------------------

struct D3DRECT {
  int32_t x1, y1, x2, y2;
};
struct D3DPOINT {
  int32_t x, y;
};
struct D3DVECTOR4 {
  float x, y, z, w;
};
struct D3DLOCKED_RECT {
  int32_t Pitch;
  void* pBits;
};
struct D3DVERTEXELEMENT9 {
  uint16_t Stream;  // 0; 0xFF ends the list
  uint16_t Offset;
  uint32_t Type;    // D3DDECLTYPE
  uint8_t Method;
  uint8_t Usage;    // D3DDECLUSAGE
  uint8_t UsageIndex;
  uint8_t Pad;
};
constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0, 0}; }

struct D3DPRESENT_PARAMETERS {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  uint32_t BackBufferFormat;
  uint32_t BackBufferCount;
  uint32_t MultiSampleType;
  uint32_t FullScreen_RefreshRateInHz;
  uint32_t PresentationInterval;
  uint32_t FrontBufferFormat;
};

struct D3DSURFACE_PARAMETERS {
  uint32_t Base;  // memory base on the console; every surface here has its own storage
  uint32_t HierarchicalZBase;
  int32_t ColorExpBias;
};

// A shader as the title hands it to the device: GLSL 330 source written against the shared
// prelude (registers vc[]/pc[], samplers s0-s15, attributes in_position/in_normal/in_texcoord/
// in_color, zev_set_position, out_colour), and a label that names it in logs.
struct D3DShaderCode {
  const char* label;
  const char* source;
};

// ---- Resources -----------------------------------------------------------------------------

enum class D3DResourceType : uint8_t {
  kVertexBuffer,
  kIndexBuffer,
  kTexture,
  kSurface,
  kVertexDeclaration,
  kVertexShader,
  kPixelShader,
};

struct D3DResource {
  explicit D3DResource(D3DResourceType t) : type(t) {}
  virtual ~D3DResource();
  D3DResource(const D3DResource&) = delete;
  D3DResource& operator=(const D3DResource&) = delete;

  D3DResourceType type;
  std::atomic<uint32_t> ref_count{1};
  uint32_t id = 0;  // creation number, names the resource in logs and call records
  std::unique_ptr<zev::gpu::BackendObject> backend;
};

// The CPU memory a resource owns. Made zeroed, it comes so from the allocator (large blocks
// straight from the system's fresh pages), so memory about to be written is not cleared first,
// and memory never written is never made resident. Texels a file already holds ready (a picture
// drawn at build time) are instead a private mapping of that file: a page is read only when
// something reads it, and a write copies that page alone, never the file.
class D3DResourceBytes {
 public:
  void assign(size_t bytes) {
    bytes_ = Held(static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)), Release{0});
    size_ = bytes_ != nullptr ? bytes : 0;
  }
  // `bytes` of the open file `fd` from `offset`, a multiple of the page size, guarded as every
  // mapped view of game data is (`name` the file's, for the line should it be cut short on disk).
  // False (and nothing held) when the system refuses the mapping.
  bool map_file(int fd, uint64_t offset, size_t bytes, std::string_view name);
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool mapped() const { return bytes_.get_deleter().mapped_bytes != 0; }
  // A mapping's pages leave the process's memory until read again; pages a write copied are
  // kept (they have nowhere else to go). Nothing for the allocator's block.
  void page_out();

 private:
  struct Release {
    size_t mapped_bytes;  // 0: the allocator's block
    int guard = -1;       // the mapping's guard slot; -1: none
    void operator()(uint8_t* p) const;
  };
  using Held = std::unique_ptr<uint8_t, Release>;
  Held bytes_{nullptr, Release{0}};
  size_t size_ = 0;
};

// Vertex and index data live in CPU memory: either owned (device creation) or the caller's
// (attached with XGOffsetResourceAddress). `generation` rises at every unlock.
struct D3DVertexBuffer : D3DResource {
  D3DVertexBuffer() : D3DResource(D3DResourceType::kVertexBuffer) {}
  uint32_t length = 0;
  uint8_t* data = nullptr;
  D3DResourceBytes storage;
  std::atomic<uint64_t> generation{0};
};

struct D3DIndexBuffer : D3DResource {
  D3DIndexBuffer() : D3DResource(D3DResourceType::kIndexBuffer) {}
  uint32_t length = 0;
  uint32_t format = D3DFMT_INDEX16;
  uint8_t* data = nullptr;
  D3DResourceBytes storage;
  // The contents as triangles, built at unlock: quad q of the indices becomes (i0 i1 i2, i0 i2 i3).
  std::vector<uint32_t> quad_triangles;
  std::atomic<uint64_t> generation{0};
  // The last quad-list range drawn, as the device hands it on (rebased so that the lowest vertex
  // read is 0), kept until the next unlock: a mesh drawn every frame is read once. Drawing thread.
  struct DrawnQuads {
    uint64_t generation = ~0ull;
    uint32_t start = 0;
    uint32_t count = 0;
    int64_t lowest = 0;  // vertex numbers read, before the draw's base vertex
    int64_t highest = 0;
    std::vector<uint32_t> indices;
  } drawn_quads;
};

struct D3DTexture : D3DResource {
  D3DTexture() : D3DResource(D3DResourceType::kTexture) {}
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  int32_t exp_bias = 0;        // sampling scale 2^exp_bias, folded into resolves
  uint32_t pitch = 0;          // bytes per row of `data`
  uint8_t* data = nullptr;     // CPU staging: locks write here, the main thread uploads it
  D3DResourceBytes storage;
  std::atomic<uint64_t> generation{0};  // rises at unlock; resolves bump `gpu_generation`
  uint64_t gpu_generation = 0;          // main thread only
  bool locked = false;
};

struct D3DSurface : D3DResource {
  D3DSurface() : D3DResource(D3DResourceType::kSurface) {}
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  bool is_back_buffer = false;
};

struct D3DVertexDeclaration : D3DResource {
  D3DVertexDeclaration() : D3DResource(D3DResourceType::kVertexDeclaration) {}
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
};

struct D3DVertexShader : D3DResource {
  D3DVertexShader() : D3DResource(D3DResourceType::kVertexShader) {}
  std::string label;
  std::string source;
};

struct D3DPixelShader : D3DResource {
  D3DPixelShader() : D3DResource(D3DResourceType::kPixelShader) {}
  std::string label;
  std::string source;
};

using D3DBaseTexture = D3DTexture;

// The device. Its state is the console's: what is bound, every render and sampler state, the
// constant registers. Only the thread that created it may call it (asserted in debug builds),
// except for the resource locks.
struct D3DDevice {
  D3DDevice();
  ~D3DDevice();
  D3DDevice(const D3DDevice&) = delete;
  D3DDevice& operator=(const D3DDevice&) = delete;

  std::unique_ptr<zev::gpu::DeviceState> state;
  std::unique_ptr<zev::gpu::DeviceBackend> backend;
};

// ---- Device and frame ----------------------------------------------------------------------

// Creates the device on the calling thread with the back end of the loaded graphics system (the
// null device when there is none). Returns D3D_OK, or a negative status with *device_out null:
// never a half-made device.
int32_t Direct3D_CreateDevice(uint32_t adapter, uint32_t device_type, void* focus_window,
                              uint32_t behaviour_flags, const D3DPRESENT_PARAMETERS* parameters,
                              D3DDevice** device_out);
// Shows the back buffer, then waits for the next deadline of the presentation interval at the
// video mode's refresh rate (never when `frame_pacing` is off).
void D3DDevice_Present(D3DDevice* device);
// Whether D3DDevice_Present waits for the frame's deadline; false when pacing is turned off (tests
// and tools), so a loop that must not spin paces itself.
bool D3DDevice_PresentIsPaced();
// The moment the frame after the latest paced present starts, in seconds of the steady clock
// since its epoch (the deadline the present slept to, or where a late present found itself); 0
// while presents are not paced.
double D3DDevice_PacedFrameStartSeconds();
void D3DDevice_SetRenderState_PresentInterval(D3DDevice* device, uint32_t interval);
// Submits pending work; the value is a fence number nobody waits on.
uint32_t D3DDevice_InsertFence(D3DDevice* device);

// ---- Targets -------------------------------------------------------------------------------

// The bound target, with its reference raised (the caller releases it).
D3DSurface* D3DDevice_GetRenderTarget(D3DDevice* device, uint32_t index);
void D3DDevice_SetRenderTarget(D3DDevice* device, uint32_t index, D3DSurface* surface);
void D3DDevice_Clear(D3DDevice* device, uint32_t rect_count, const D3DRECT* rects, uint32_t flags,
                     uint32_t colour, float z, uint32_t stencil);
// Copies the bound target into `texture`, scaled by 2^(bias in flag bits 26..31 + the texture's
// own bias) and limited to the surface's range [0, 31.875] (NaN becomes 0).
void D3DDevice_Resolve(D3DDevice* device, uint32_t flags, const D3DRECT* source_rect,
                       D3DTexture* texture, const D3DPOINT* dest_point, uint32_t level,
                       uint32_t slice, const D3DVECTOR4* clear_colour, float clear_z,
                       uint32_t clear_stencil, const void* parameters);
// The presented image as a texture (8-bit BGRX words, top row first), reference held by the
// caller; null before the first present.
D3DTexture* D3DDevice_GetFrontBuffer(D3DDevice* device);

// ---- Render states -------------------------------------------------------------------------

// The codes a blend-state word carries. An enum class holds any code of its width, so a word's
// unknown codes still read back as they were written.
enum class D3DBLEND : uint32_t {
  kZero = 0,
  kOne = 1,
  kSrcColour = 4,
  kInvSrcColour = 5,
  kSrcAlpha = 6,
  kInvSrcAlpha = 7,
  kDestColour = 8,
  kInvDestColour = 9,
  kDestAlpha = 10,
  kInvDestAlpha = 11,
  kSrcAlphaSaturate = 16,
};
enum class D3DBLENDOP : uint32_t {
  kAdd = 0,          // source term + destination term
  kSubtract = 1,     // source term - destination term
  kMin = 2,
  kMax = 3,
  kRevSubtract = 4,  // destination term - source term
};

// One group of a blend-state word: colour at bits 0-4 (source factor), 5-7 (operation) and
// 8-15 (destination factor); alpha the same at 16, 21 and 24.
struct D3DBlendGroup {
  D3DBLEND src;
  D3DBLENDOP op;
  D3DBLEND dest;
};
constexpr D3DBlendGroup D3DBlendColourGroup(uint32_t word) {
  return {static_cast<D3DBLEND>(word & 0x1F), static_cast<D3DBLENDOP>((word >> 5) & 7),
          static_cast<D3DBLEND>((word >> 8) & 0xFF)};
}
constexpr D3DBlendGroup D3DBlendAlphaGroup(uint32_t word) {
  return {static_cast<D3DBLEND>((word >> 16) & 0x1F), static_cast<D3DBLENDOP>((word >> 21) & 7),
          static_cast<D3DBLEND>(word >> 24)};
}
// Packs the two groups, each field masked to its width.
constexpr uint32_t D3DBlendWord(D3DBlendGroup colour, D3DBlendGroup alpha) {
  return (static_cast<uint32_t>(colour.src) & 0x1F) |
         (static_cast<uint32_t>(colour.op) & 7) << 5 |
         (static_cast<uint32_t>(colour.dest) & 0xFF) << 8 |
         (static_cast<uint32_t>(alpha.src) & 0x1F) << 16 |
         (static_cast<uint32_t>(alpha.op) & 7) << 21 | static_cast<uint32_t>(alpha.dest) << 24;
}

void D3DDevice_SetBlendState(D3DDevice* device, uint32_t target_index, uint32_t blend_word);
void D3DDevice_SetRenderState_ViewportEnable(D3DDevice* device, uint32_t enable);
void D3DDevice_SetRenderState_ZEnable(D3DDevice* device, uint32_t enable);
void D3DDevice_SetRenderState_CullMode(D3DDevice* device, uint32_t mode);
void D3DDevice_SetRenderState_HalfPixelOffset(D3DDevice* device, uint32_t enable);
void D3DDevice_SetRenderState_HighPrecisionBlendEnable(D3DDevice* device, uint32_t enable);
void D3DDevice_SetRenderState_LineWidth(D3DDevice* device, float width);
void D3DDevice_SetRenderState_PointSize(D3DDevice* device, float size);
void D3DDevice_SetRenderState_PointSpriteEnable(D3DDevice* device, uint32_t enable);

// ---- Samplers ------------------------------------------------------------------------------

void D3DDevice_SetTexture(D3DDevice* device, uint32_t sampler, D3DBaseTexture* texture);
void D3DDevice_SetSamplerState_MagFilter(D3DDevice* device, uint32_t sampler, uint32_t filter);
void D3DDevice_SetSamplerState_MinFilter(D3DDevice* device, uint32_t sampler, uint32_t filter);
void D3DDevice_SetSamplerState_AddressU(D3DDevice* device, uint32_t sampler, uint32_t mode);
void D3DDevice_SetSamplerState_AddressV(D3DDevice* device, uint32_t sampler, uint32_t mode);
// Only border colour 0 (all channels zero) exists.
void D3DDevice_SetSamplerState_BorderColor(D3DDevice* device, uint32_t sampler, uint32_t colour);

// ---- Constants and programs ----------------------------------------------------------------

void D3DDevice_SetVertexShaderConstantF(D3DDevice* device, uint32_t start_register,
                                        const float* data, uint32_t vector_count);
void D3DDevice_SetPixelShaderConstantF(D3DDevice* device, uint32_t start_register,
                                       const float* data, uint32_t vector_count);
// Null when the list is malformed (no end marker within 64 elements, stream other than 0,
// unknown type or usage).
D3DVertexDeclaration* D3DDevice_CreateVertexDeclaration(D3DDevice* device,
                                                        const D3DVERTEXELEMENT9* elements);
// Null when the source does not compile; the log names the label, the stage and the line.
D3DVertexShader* D3DDevice_CreateVertexShader(D3DDevice* device, const D3DShaderCode* code);
D3DPixelShader* D3DDevice_CreatePixelShader(D3DDevice* device, const D3DShaderCode* code);
// Links the pair once; later draws with it use the linked program. False (and logged) when the
// link fails; draws with that pair are then refused.
bool D3DVertexShader_Bind(D3DVertexShader* vertex_shader, uint32_t flags,
                          D3DVertexDeclaration* declaration, const uint32_t* strides,
                          D3DPixelShader* pixel_shader);
void D3DDevice_SetVertexDeclaration(D3DDevice* device, D3DVertexDeclaration* declaration);
void D3DDevice_SetVertexShader(D3DDevice* device, D3DVertexShader* shader);
void D3DDevice_SetPixelShader(D3DDevice* device, D3DPixelShader* shader);

// ---- Geometry ------------------------------------------------------------------------------

void D3DDevice_SetStreamSource(D3DDevice* device, uint32_t stream, D3DVertexBuffer* buffer,
                               uint32_t offset, uint32_t stride, uint32_t flags = 0);
void D3DDevice_SetIndices(D3DDevice* device, D3DIndexBuffer* buffer);
void D3DDevice_DrawVertices(D3DDevice* device, uint32_t primitive_type, uint32_t start_vertex,
                            uint32_t vertex_count);
void D3DDevice_DrawIndexedVertices(D3DDevice* device, uint32_t primitive_type,
                                   int32_t base_vertex, uint32_t start_index,
                                   uint32_t index_count);
// Reserves `vertex_count` inline vertices of `stride` bytes; null (and logged) for a bad count,
// stride or type, or while another block is open. EndVertices draws them.
void* D3DDevice_BeginVertices(D3DDevice* device, uint32_t primitive_type, uint32_t vertex_count,
                              uint32_t stride);
void D3DDevice_EndVertices(D3DDevice* device);

// ---- Resources -----------------------------------------------------------------------------

// Null (and logged with the size and format asked) on failure.
D3DSurface* D3DDevice_CreateSurface(D3DDevice* device, uint32_t width, uint32_t height,
                                    uint32_t format, uint32_t multisample,
                                    const D3DSURFACE_PARAMETERS* parameters);
D3DIndexBuffer* D3DDevice_CreateIndexBuffer(D3DDevice* device, uint32_t length, uint32_t usage,
                                            uint32_t format, uint32_t pool);
D3DVertexBuffer* D3DDevice_CreateVertexBuffer(D3DDevice* device, uint32_t length, uint32_t usage,
                                              uint32_t pool);
D3DTexture* D3DDevice_CreateTexture(D3DDevice* device, uint32_t width, uint32_t height,
                                    uint32_t depth, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, uint32_t resource_type);

// CPU locks: no wait, no graphics-API call, any thread. A lock of a null buffer or a range
// outside it gives null and a log line.
void* D3DVertexBuffer_Lock(D3DVertexBuffer* buffer, uint32_t offset, uint32_t size,
                           uint32_t flags);
void D3DVertexBuffer_Unlock(D3DVertexBuffer* buffer);
void* D3DIndexBuffer_Lock(D3DIndexBuffer* buffer, uint32_t offset, uint32_t size, uint32_t flags);
void D3DIndexBuffer_Unlock(D3DIndexBuffer* buffer);
// Level 0 only. Returns D3D_OK and the row pitch and bits, or D3DERR_INVALIDCALL.
int32_t D3DTexture_LockRect(D3DTexture* texture, uint32_t level, D3DLOCKED_RECT* locked,
                            const D3DRECT* rect, uint32_t flags);
void D3DTexture_UnlockRect(D3DTexture* texture, uint32_t level);
void D3DResource_BlockUntilNotBusy(D3DResource* resource);
// Drops one reference; the resource is destroyed at zero. Returns the references left.
uint32_t D3DResource_Release(D3DResource* resource);
uint32_t D3DResource_AddRef(D3DResource* resource);

// Header-and-memory creation: the title builds a header, asks for memory and attaches it.
// The memory stays the caller's (XPhysicalFree); the device never frees it.
uint32_t XGSetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                            uint32_t format, int32_t exp_bias, uint32_t flags,
                            uint32_t base_offset, uint32_t mip_offset, uint32_t pitch,
                            D3DTexture* header, uint32_t* base_size, uint32_t* mip_size);
void XGSetVertexBufferHeader(uint32_t length, uint32_t usage, uint32_t pool, uint32_t offset,
                             D3DVertexBuffer* header);
void XGOffsetResourceAddress(D3DResource* header, void* memory);
// Zeroed, 4096-byte aligned memory; null for a size of 0 or when memory runs out.
void* XPhysicalAlloc(size_t size, uint64_t max_address, uint64_t alignment, uint32_t protect);
void XPhysicalFree(void* memory);

// ---- Pictures ------------------------------------------------------------------------------

// Decodes a PNG or JPEG file into a new texture of width x height (format A8R8G8B8 only), the
// picture placed top left, cropped or padded with transparent black. "game:\" paths resolve
// case-insensitively inside the game data root. Negative status on any failure, with one log
// line naming the file and the fault.
int32_t D3DXCreateTextureFromFileEx(D3DDevice* device, const char* path, uint32_t width,
                                    uint32_t height, uint32_t mip_levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, uint32_t filter,
                                    uint32_t mip_filter, uint32_t colour_key, void* source_info,
                                    void* palette, D3DTexture** texture_out);

// Copies a texture level into linear memory. Textures here are never tiled, so this is a row
// copy of width x height texels of `bytes_per_texel` (format 6: four bytes).
void XGUntileTextureLevel(uint32_t width, uint32_t height, uint32_t level, uint32_t gpu_format,
                          uint32_t flags, void* destination, uint32_t destination_pitch,
                          const D3DPOINT* destination_point, const void* source,
                          const D3DRECT* source_rect);
