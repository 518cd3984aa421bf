// Resource creation, CPU locks and references. Buffers and texture staging are plain CPU memory,
// so a lock never waits and never touches the graphics API: any thread may fill a buffer while
// the main thread draws others.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/gpu/device_calls.h"
#include "runtime/gpu/device_formats.h"
#include "runtime/gpu/physical_memory.h"
#include "runtime/kernel/mapped_view_guard.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

// Creates resources, hands out their CPU memory for locking, and counts references. A creation
// call checks the device and the arguments, gives the resource an id and points `data` at its
// storage; texture storage may instead be a private mapping of a file. A header can also be
// described by the XGSet functions and then attached to the caller's memory by
// XGOffsetResourceAddress. Writers fill the memory between lock and unlock, and the unlock
// advances `generation` to mark new contents. Calls with bad arguments are mostly logged and
// refused with null, zero or an error code.
constexpr uint32_t kMaxTextureSize = 8192;
constexpr uint32_t kMaxBufferBytes = 512u << 20;

// Bounding both sides also keeps later byte counts small: 8192 x 8192 texels of 4 bytes are
// 268,435,456 bytes, which fits 32 bits.
bool SizeOk(uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxTextureSize && height <= kMaxTextureSize;
}

// Expands the whole buffer, whatever range was locked, because an unlock carries no range. Indices
// beyond the last full group of four are dropped: 20 bytes of 16-bit indices are 10 indices, so 2
// quads and 12 triangle indices, and the last 2 indices are not used.
void BuildQuadTriangles(D3DIndexBuffer& ib) {
  const bool wide = ib.format == D3DFMT_INDEX32;
  const size_t count = ib.length / (wide ? 4 : 2);
  const size_t quads = count / 4;
  ib.quad_triangles.resize(quads * 6);
  auto at = [&](size_t i) -> uint32_t {
    return wide ? reinterpret_cast<const uint32_t*>(ib.data)[i]
                : reinterpret_cast<const uint16_t*>(ib.data)[i];
  };
  for (size_t q = 0; q < quads; ++q) {
    const uint32_t a = at(q * 4), b = at(q * 4 + 1), c = at(q * 4 + 2), d = at(q * 4 + 3);
    uint32_t* t = &ib.quad_triangles[q * 6];
    // Both triangles share the diagonal a-c and keep the quad's winding: quad 0,1,2,3 becomes
    // 0,1,2 and 0,2,3.
    t[0] = a, t[1] = b, t[2] = c, t[3] = a, t[4] = c, t[5] = d;
  }
}

// Vertex and index buffers lock alike: a range of their CPU memory, handed out as it is.
template <typename Buffer>
void* LockBuffer(Buffer* buffer, uint32_t offset, uint32_t size, const char* site) {
  // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 with size 0x20 would
  // come out as 0x10 and pass. A range may end exactly at `length`, and a size of 0 is accepted.
  if (buffer == nullptr || buffer->data == nullptr ||
      static_cast<uint64_t>(offset) + size > buffer->length) {
    LogRefusedOnce(site,
                   fmt::format("lock of {} at {} size {}", ResourceName(buffer), offset, size));
    return nullptr;
  }
  // No record of the lock is kept, so several ranges may be out at once. The pointer is good only
  // while the buffer keeps this memory.
  return buffer->data + offset;
}

// An unlock publishes the contents to the next draw. Index buffers are also read here (quad
// lists draw as triangles, expanded once at unlock rather than at every draw), so they need
// their memory; a vertex buffer's is read only at draw time.
template <typename Buffer>
void UnlockBuffer(Buffer* buffer, const char* site) {
  constexpr bool kIndices = std::is_same_v<Buffer, D3DIndexBuffer>;
  if (buffer == nullptr || (kIndices && buffer->data == nullptr)) {
    LogRefusedOnce(site, "unlock of a null buffer");
    return;
  }
  if constexpr (kIndices) BuildQuadTriangles(*buffer);
  // The increment comes after the triangles are rebuilt and has release order, so a thread that
  // reads the new value with acquire order also sees the vertices or indices written before it and
  // the finished triangle list.
  buffer->generation.fetch_add(1, std::memory_order_release);
}

}  // namespace
}  // namespace zev::gpu

using namespace zev::gpu;

// The storage comes from the graphics backend, and ValidDevice is called without the any_thread
// argument that the buffer and texture creators pass.
D3DSurface* D3DDevice_CreateSurface(D3DDevice* device, uint32_t width, uint32_t height,
                                    uint32_t format, uint32_t multisample,
                                    const D3DSURFACE_PARAMETERS* parameters) {
  (void)parameters;  // every surface gets storage of its own: no aliasing
  constexpr const char* kSite = "D3DDevice_CreateSurface";
  if (!ValidDevice(device, kSite)) return nullptr;
  const FormatInfo* f = FindFormat(format);
  // The null test must come first, since the next one reads through `f`. A known format still
  // fails here if it is not marked as usable for render surfaces.
  if (f == nullptr || !f->render_surface || !SizeOk(width, height) || multisample != 0) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: cannot create a {}x{} surface of format 0x{:08X}{}{}",
                  kSite, width, height, format, f == nullptr ? " (unknown format)" : "",
                  multisample != 0 ? " with multisampling" : "");
    return nullptr;
  }
  auto* s = new D3DSurface();
  s->id = NextResourceId();
  s->width = width;
  s->height = height;
  s->format = format;
  // Logged before storage is requested, so a surface whose storage fails still leaves its line in
  // the call log.
  CallLog(device, "{} {} {} 0x{:08X} {}", kSite, width, height, format, ResourceName(s));
  if (!device->backend->CreateSurfaceStorage(*s)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: no storage for a {}x{} surface of format {}", kSite,
                  width, height, f->name);
    // The half-made surface is given up through its reference count, as a caller would do it.
    D3DResource_Release(s);
    return nullptr;
  }
  return s;
}

D3DIndexBuffer* D3DDevice_CreateIndexBuffer(D3DDevice* device, uint32_t length, uint32_t usage,
                                            uint32_t format, uint32_t pool) {
  (void)usage, (void)pool;
  constexpr const char* kSite = "D3DDevice_CreateIndexBuffer";
  if (!ValidDevice(device, kSite, /*any_thread=*/true)) return nullptr;
  if (length == 0 || length > kMaxBufferBytes ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: cannot create {} bytes of index format {}", kSite,
                  length, format);
    return nullptr;
  }
  // The non-throwing new covers only the object. The contents are a separate allocation whose
  // failure shows as null `data` further down, and either failure gives the caller null.
  auto* ib = new (std::nothrow) D3DIndexBuffer();
  if (ib == nullptr) return nullptr;
  ib->id = NextResourceId();
  ib->length = length;
  ib->format = format;
  ib->storage.assign(length);
  // `storage` owns the memory while `data` is what locks and unlocks use. They are separate
  // because XGOffsetResourceAddress can point `data` at memory the buffer does not own.
  ib->data = ib->storage.data();
  if (ib->data == nullptr) {
    delete ib;
    return nullptr;
  }
  CallLog(device, "{} {} {} {}", kSite, length, format, ResourceName(ib));
  return ib;
}

D3DVertexBuffer* D3DDevice_CreateVertexBuffer(D3DDevice* device, uint32_t length, uint32_t usage,
                                              uint32_t pool) {
  (void)usage, (void)pool;
  constexpr const char* kSite = "D3DDevice_CreateVertexBuffer";
  if (!ValidDevice(device, kSite, /*any_thread=*/true)) return nullptr;
  // Only the byte count is checked: a vertex buffer knows neither its stride nor its layout, which
  // come from elsewhere at draw time.
  if (length == 0 || length > kMaxBufferBytes) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: cannot create a vertex buffer of {} bytes", kSite,
                  length);
    return nullptr;
  }
  auto* vb = new D3DVertexBuffer();
  vb->id = NextResourceId();
  vb->length = length;
  vb->storage.assign(length);
  vb->data = vb->storage.data();
  if (vb->data == nullptr) {
    delete vb;
    return nullptr;
  }
  CallLog(device, "{} {} {}", kSite, length, ResourceName(vb));
  return vb;
}

D3DTexture* D3DDevice_CreateTexture(D3DDevice* device, uint32_t width, uint32_t height,
                                    uint32_t depth, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, uint32_t resource_type) {
  (void)depth, (void)usage, (void)pool, (void)resource_type;
  // Both 0 and 1 are accepted and give a single level, which is why D3DTexture_LockRect refuses
  // any level but 0.
  if (levels > 1) {
    ZEV_LOG_ERROR(GpuLogCategory(), "D3DDevice_CreateTexture: cannot create a {}x{} texture "
                  "({} levels) of format 0x{:08X}", width, height, levels, format);
    return nullptr;
  }
  // The null argument asks for texels in allocated memory instead of a mapped file.
  return zev::gpu::CreateTexture(device, width, height, format, nullptr);
}

void* D3DVertexBuffer_Lock(D3DVertexBuffer* buffer, uint32_t offset, uint32_t size,
                           uint32_t flags) {
  (void)flags;
  return LockBuffer(buffer, offset, size, "D3DVertexBuffer_Lock");
}

void D3DVertexBuffer_Unlock(D3DVertexBuffer* buffer) {
  UnlockBuffer(buffer, "D3DVertexBuffer_Unlock");
}

void* D3DIndexBuffer_Lock(D3DIndexBuffer* buffer, uint32_t offset, uint32_t size,
                          uint32_t flags) {
  (void)flags;
  return LockBuffer(buffer, offset, size, "D3DIndexBuffer_Lock");
}

// Each call expands the full index list again, so many small locks of a large buffer cost far more
// than one. Until this call, the triangle list still reflects the earlier indices.
void D3DIndexBuffer_Unlock(D3DIndexBuffer* buffer) {
  UnlockBuffer(buffer, "D3DIndexBuffer_Unlock");
}

int32_t D3DTexture_LockRect(D3DTexture* texture, uint32_t level, D3DLOCKED_RECT* locked,
                            const D3DRECT* rect, uint32_t flags) {
  (void)flags;
  if (texture == nullptr || texture->data == nullptr || locked == nullptr || level != 0) {
    LogRefusedOnce("D3DTexture_LockRect",
                   fmt::format("lock of {} level {}", ResourceName(texture), level));
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo* f = FindFormat(texture->format);
  size_t offset = 0;
  if (rect != nullptr) {
    // The right and bottom edges are exclusive, so x2 may equal the width. Empty and inverted
    // rectangles are refused, and the tests for negative corners make the unsigned casts below
    // sound.
    if (rect->x1 < 0 || rect->y1 < 0 || rect->x2 > static_cast<int32_t>(texture->width) ||
        rect->y2 > static_cast<int32_t>(texture->height) || rect->x1 >= rect->x2 ||
        rect->y1 >= rect->y2) {
      LogRefusedOnce("D3DTexture_LockRect", "rectangle outside the texture");
      return D3DERR_INVALIDCALL;
    }
    // For a 256 texel wide texture of 4 bytes a texel the pitch is 1024, so a rectangle starting
    // at x 16, y 2 begins at 2 * 1024 + 16 * 4 = 2112. The pitch handed out stays that of the
    // whole texture, so callers must step by it and not by the rectangle's width.
    offset = static_cast<size_t>(rect->y1) * texture->pitch +
             static_cast<size_t>(rect->x1) * (f != nullptr ? f->bytes_per_texel : 4);
  }
  // This is a flag and not a count: a second lock succeeds too, and one unlock clears it.
  texture->locked = true;
  locked->Pitch = static_cast<int32_t>(texture->pitch);
  locked->pBits = texture->data + offset;
  return D3D_OK;
}

void D3DTexture_UnlockRect(D3DTexture* texture, uint32_t level) {
  if (texture == nullptr || level != 0) {
    LogRefusedOnce("D3DTexture_UnlockRect",
                   fmt::format("unlock of {} level {}", ResourceName(texture), level));
    return;
  }
  // Cleared before the generation advances, so whoever sees the new generation with acquire order
  // also sees the texture unlocked.
  texture->locked = false;
  texture->generation.fetch_add(1, std::memory_order_release);
}

// Every draw uses the data held at draw time, so nothing is ever busy.
void D3DResource_BlockUntilNotBusy(D3DResource* resource) { (void)resource; }

uint32_t D3DResource_AddRef(D3DResource* resource) {
  if (resource == nullptr) return 0;
  return resource->ref_count.fetch_add(1) + 1;
}

// The count is taken down in one atomic step that returns the earlier value, so when several
// threads release together exactly one of them sees 1 and deletes. The result is computed from
// that value, because the resource may already be gone if the count were read again.
uint32_t D3DResource_Release(D3DResource* resource) {
  if (resource == nullptr) return 0;
  const uint32_t before = resource->ref_count.fetch_sub(1);
  if (before == 1) {
    // Deleting through the base pointer relies on D3DResource having a virtual destructor; without
    // one the derived type's storage would not be released properly.
    delete resource;
    return 0;
  }
  return before - 1;
}

// Fills in a header the caller owns and allocates nothing: `data` and the id are set later by
// XGOffsetResourceAddress. On refusal it returns 0 and leaves the header and both size outputs as
// they were.
uint32_t XGSetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                            uint32_t format, int32_t exp_bias, uint32_t flags,
                            uint32_t base_offset, uint32_t mip_offset, uint32_t pitch,
                            D3DTexture* header, uint32_t* base_size, uint32_t* mip_size) {
  (void)levels, (void)usage, (void)flags, (void)base_offset, (void)mip_offset, (void)pitch;
  const FormatInfo* f = FindFormat(format);
  if (header == nullptr || f == nullptr || !SizeOk(width, height) || exp_bias < -32 ||
      exp_bias > 31) {
    ZEV_LOG_ERROR(GpuLogCategory(), "XGSetTextureHeader: cannot describe a {}x{} texture of "
                  "format 0x{:08X}, bias {}{}", width, height, format, exp_bias,
                  f == nullptr ? " (unknown format)" : "");
    return 0;
  }
  header->width = width;
  header->height = height;
  header->format = format;
  header->exp_bias = exp_bias;
  header->pitch = width * f->bytes_per_texel;
  // Rows are packed without padding: 1280 x 720 at 4 bytes a texel gives a pitch of 5120 and a
  // size of 3,686,400. The caller must provide at least this much memory.
  const uint32_t size = header->pitch * height;
  if (base_size != nullptr) *base_size = size;
  if (mip_size != nullptr) *mip_size = 0;
  return size;
}

// LockBuffer later checks ranges against this length, so it must not exceed the memory attached to
// the header.
void XGSetVertexBufferHeader(uint32_t length, uint32_t usage, uint32_t pool, uint32_t offset,
                             D3DVertexBuffer* header) {
  (void)usage, (void)pool, (void)offset;
  if (header == nullptr) return;
  header->length = length;
}

// Attaches the caller's memory without taking ownership or checking its size, so it must outlive
// every use of the header.
void XGOffsetResourceAddress(D3DResource* header, void* memory) {
  if (header == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(memory);
  // The id is given once, so moving a header to other memory keeps its identity.
  if (header->id == 0) header->id = NextResourceId();
  switch (header->type) {
    case D3DResourceType::kVertexBuffer:
      static_cast<D3DVertexBuffer*>(header)->data = bytes;
      break;
    case D3DResourceType::kIndexBuffer:
      static_cast<D3DIndexBuffer*>(header)->data = bytes;
      break;
    case D3DResourceType::kTexture: {
      auto* t = static_cast<D3DTexture*>(header);
      t->data = bytes;
      // New memory means new texels without any unlock, so the generation has to advance here.
      t->generation.fetch_add(1);
      break;
    }
    default:
      LogRefusedOnce("XGOffsetResourceAddress", "resource without memory");
      break;
  }
}

// The address limit and the protection are ignored. The memory belongs to the process-wide
// physical allocator and must go back through XPhysicalFree.
void* XPhysicalAlloc(size_t size, uint64_t max_address, uint64_t alignment, uint32_t protect) {
  (void)max_address, (void)protect;
  return zev::gpu::process_physical_memory().Allocate(size, static_cast<size_t>(alignment));
}

void XPhysicalFree(void* memory) { zev::gpu::process_physical_memory().Free(memory); }

void XGUntileTextureLevel(uint32_t width, uint32_t height, uint32_t level, uint32_t gpu_format,
                          uint32_t flags, void* destination, uint32_t destination_pitch,
                          const D3DPOINT* destination_point, const void* source,
                          const D3DRECT* source_rect) {
  (void)level, (void)flags, (void)destination_point, (void)source_rect;
  if (destination == nullptr || source == nullptr || gpu_format != 6) {
    LogRefusedOnce("XGUntileTextureLevel", fmt::format("format {}", gpu_format));
    return;
  }
  // The source is read as plain consecutive rows, so this only changes the pitch. With a width of
  // 100 and a destination pitch of 512, each row copies 400 bytes and leaves 112 untouched. The
  // pitch must be at least the row size, or rows would overwrite each other.
  const size_t row = static_cast<size_t>(width) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(static_cast<uint8_t*>(destination) + static_cast<size_t>(y) * destination_pitch,
                static_cast<const uint8_t*>(source) + y * row, row);
  }
}

void D3DResourceBytes::Release::operator()(uint8_t* p) const {
  // A nonzero `mapped_bytes` marks a file mapping; otherwise the memory came from the C heap. The
  // guard goes before the mapping, since the freed addresses could be reused at once by something
  // the guard must not cover.
  if (mapped_bytes != 0) {
    zev::kernel::UnguardMappedView(guard);
    munmap(p, mapped_bytes);
  } else {
    std::free(p);
  }
}

bool D3DResourceBytes::map_file(int fd, uint64_t offset, size_t bytes, std::string_view name) {
  // The old contents are released first, so any failure below leaves empty storage, which
  // CreateTexture notices as null `data`.
  bytes_ = Held(nullptr, Release{0});
  size_ = 0;
  if (bytes == 0) return false;
  // Being private, the mapping takes writes from a lock without changing the file. The offset must
  // be a multiple of the page size or mmap fails. The descriptor may be closed afterwards, as the
  // mapping does not depend on it.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return false;
  // Its pages are read from the file at a first draw and again after page_out: a file cut short
  // on disk meanwhile must read as zeros, not end the game.
  const int guard = zev::kernel::GuardMappedView(p, bytes, name, /*writable=*/true);
  bytes_ = Held(static_cast<uint8_t*>(p), Release{bytes, guard});
  size_ = bytes;
  return true;
}

void D3DResourceBytes::page_out() {
  // Only advice to the kernel: the address stays valid and a later access brings the pages back.
  // Heap storage is left alone.
  if (mapped()) madvise(bytes_.get(), bytes_.get_deleter().mapped_bytes, MADV_PAGEOUT);
}

namespace zev::gpu {

D3DTexture* CreateTexture(D3DDevice* device, uint32_t width, uint32_t height, uint32_t format,
                          const TexelFile* texels) {
  constexpr const char* kSite = "D3DDevice_CreateTexture";
  if (!ValidDevice(device, kSite, /*any_thread=*/true)) return nullptr;
  const FormatInfo* f = FindFormat(format);
  if (f == nullptr || !SizeOk(width, height)) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: cannot create a {}x{} texture of format 0x{:08X}{}",
                  kSite, width, height, format, f == nullptr ? " (unknown format)" : "");
    return nullptr;
  }
  auto* t = new D3DTexture();
  t->id = NextResourceId();
  t->width = width;
  t->height = height;
  t->format = format;
  t->pitch = width * f->bytes_per_texel;
  const size_t bytes = static_cast<size_t>(t->pitch) * height;
  if (texels != nullptr) {
    // The result is not tested here because a failed mapping leaves `data` null, handled below
    // together with a failed allocation. The file's rows must be packed at exactly this pitch.
    t->storage.map_file(texels->fd, texels->offset, bytes, texels->name);
  } else {
    t->storage.assign(bytes);
  }
  t->data = t->storage.data();
  if (t->data == nullptr) {
    delete t;
    return nullptr;
  }
  // Mapped texels are complete without any lock and unlock, so the generation is set here rather
  // than left to a first unlock.
  t->generation.store(1);
  CallLog(device, "{} {} {} 0x{:08X} {}", kSite, width, height, format, ResourceName(t));
  return t;
}

}  // namespace zev::gpu
