// Picture files into textures. Every failure is a negative status and one log line naming the
// file and the fault; nothing leaks on any path (the decoders' error exits included).
#include "runtime/gpu/device_picture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "runtime/base/big_endian.h"
#include "runtime/base/bounded_read.h"
#include "runtime/base/unique_fd.h"
#include "runtime/gpu/device_calls.h"
#include "runtime/kernel/files.h"
#include "runtime/logging/logging.h"

namespace zev::gpu {
namespace {

bool IsPng(const uint8_t* d, size_t n) { return n >= 8 && png_sig_cmp(d, 0, 8) == 0; }
bool IsJpeg(const uint8_t* d, size_t n) {
  return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

bool SideOk(uint32_t w, uint32_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
         static_cast<uint64_t>(w) * h <= kMaxPicturePixels;
}

// Where a decoded picture goes: `width` x `height` words, `pitch` bytes a row, zero on entry.
struct Destination {
  uint8_t* bytes;
  size_t pitch;
  uint32_t width;
  uint32_t height;
};

// Copies a decoded w0 x h0 BGRA picture into the destination's top left, cropped to it.
void Place(const uint8_t* bgra, uint32_t w0, uint32_t h0, const Destination& to) {
  const uint32_t cw = std::min(w0, to.width), ch = std::min(h0, to.height);
  for (uint32_t y = 0; y < ch; ++y) {
    std::memcpy(to.bytes + y * to.pitch, bgra + static_cast<size_t>(y) * w0 * 4,
                static_cast<size_t>(cw) * 4);
  }
}

bool DecodePng(const uint8_t* data, size_t size, const Destination& to, std::string* fault) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    *fault = std::string("bad PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  if (!SideOk(image.width, image.height)) {
    *fault = "PNG size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " is empty or too large";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: the little-endian ARGB word
  // A picture of the asked size goes straight into the destination (the row stride counts
  // one-byte components); another is decoded aside and cropped.
  const bool exact = image.width == to.width && image.height == to.height;
  std::unique_ptr<uint8_t[]> aside;
  if (!exact) aside.reset(new uint8_t[PNG_IMAGE_SIZE(image)]);
  const uint32_t w0 = image.width, h0 = image.height;
  if (!png_image_finish_read(&image, nullptr, exact ? to.bytes : aside.get(),
                             exact ? static_cast<png_int_32>(to.pitch) : 0, nullptr)) {
    *fault = std::string("bad PNG data: ") + image.message;
    png_image_free(&image);
    return false;
  }
  if (!exact) Place(aside.get(), w0, h0, to);
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}
void JpegSilence(j_common_ptr, int) {}

// Decodes into caller-owned buffers: nothing with a destructor lives across the set-jump.
bool DecodeJpeg(const uint8_t* data, size_t size, const Destination& to,
                std::vector<uint8_t>* row, std::string* fault) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilence;
  err.message[0] = '\0';
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    *fault = std::string("bad JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    *fault = "CMYK JPEG is not supported";
    return false;
  }
  if (!SideOk(info.image_width, info.image_height)) {
    *fault = "JPEG size " + std::to_string(info.image_width) + "x" +
             std::to_string(info.image_height) + " is empty or too large";
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const uint32_t w = info.output_width;
  const uint32_t cw = std::min(w, to.width);
  row->resize(static_cast<size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row->data()};
    const JDIMENSION y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    if (y >= to.height) continue;  // cropped: read to the end all the same
    uint8_t* out = to.bytes + y * to.pitch;
    for (uint32_t x = 0; x < cw; ++x) {
      out[x * 4 + 0] = (*row)[x * 3 + 2];
      out[x * 4 + 1] = (*row)[x * 3 + 1];
      out[x * 4 + 2] = (*row)[x * 3 + 0];
      out[x * 4 + 3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The faults found before decoding: false with `fault` set.
bool Decodable(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
               std::string* fault) {
  if (data == nullptr || size == 0) {
    *fault = "empty file";
    return false;
  }
  if (!SideOk(width, height)) {
    *fault = "asked size " + std::to_string(width) + "x" + std::to_string(height) + " is invalid";
    return false;
  }
  if (!IsPng(data, size) && !IsJpeg(data, size)) {
    *fault = "not a PNG or JPEG picture";
    return false;
  }
  return true;
}

// Where a PNG file's header chunk ends and the texel chunk begins.
constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
// The texel chunk's fields before its padding: length, type, width, height, padding length.
constexpr size_t kTexelFieldsEnd = kHeaderEnd + 4 + 4 + 12;
static_assert(kTexelFieldsEnd == kTexelChunkHead);

bool HeaderOfSize(const uint8_t* head, size_t size, uint32_t width, uint32_t height) {
  return size >= kHeaderEnd && IsPng(head, size) && zev::load_be32(head + 8) == 13 &&
         std::memcmp(head + 12, "IHDR", 4) == 0 && zev::load_be32(head + 16) == width &&
         zev::load_be32(head + 20) == height;
}

// Reads all of `bytes` from `fd` at `offset`; false on any error or short file.
bool ReadAt(int fd, uint8_t* into, size_t bytes, uint64_t offset) {
  while (bytes > 0) {
    const ssize_t got = pread(fd, into, bytes, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    bytes -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

bool DecodePictureInto(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                       uint8_t* dest, size_t pitch, std::string* fault) {
  if (!Decodable(data, size, width, height, fault)) return false;
  const Destination to{dest, pitch, width, height};
  if (IsPng(data, size)) return DecodePng(data, size, to, fault);
  std::vector<uint8_t> row;
  return DecodeJpeg(data, size, to, &row, fault);
}

bool DecodePicture(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                   std::vector<uint32_t>* argb, std::string* fault) {
  if (!Decodable(data, size, width, height, fault)) return false;
  argb->assign(static_cast<size_t>(width) * height, 0u);
  return DecodePictureInto(data, size, width, height, reinterpret_cast<uint8_t*>(argb->data()),
                           static_cast<size_t>(width) * 4, fault);
}

bool AddTexelChunk(std::vector<uint8_t>* png, const uint8_t* rgba, uint32_t width,
                   uint32_t height) {
  if (!SideOk(width, height) || !HeaderOfSize(png->data(), png->size(), width, height)) {
    return false;
  }
  const uint64_t padding = (kTexelAlignment - kTexelFieldsEnd % kTexelAlignment) % kTexelAlignment;
  const uint64_t texel_bytes = static_cast<uint64_t>(width) * height * 4;
  std::vector<uint8_t> chunk(kTexelFieldsEnd - kHeaderEnd + padding + texel_bytes + 4, 0);
  uint8_t* at = chunk.data();
  zev::store_be32(at, static_cast<uint32_t>(12 + padding + texel_bytes));
  std::memcpy(at + 4, kTexelChunkType, 4);
  zev::store_be32(at + 8, width);
  zev::store_be32(at + 12, height);
  zev::store_be32(at + 16, static_cast<uint32_t>(padding));
  uint8_t* texels = at + 20 + padding;
  for (uint64_t i = 0; i < texel_bytes; i += 4) {
    texels[i + 0] = rgba[i + 2];
    texels[i + 1] = rgba[i + 1];
    texels[i + 2] = rgba[i + 0];
    texels[i + 3] = rgba[i + 3];
  }
  // The CRC covers the type and the data, as in every chunk.
  const uint64_t covered = chunk.size() - 8;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (uint64_t done = 0; done < covered;) {
    const auto step = static_cast<uInt>(std::min<uint64_t>(covered - done, 1u << 30));
    crc = crc32(crc, at + 4 + done, step);
    done += step;
  }
  zev::store_be32(chunk.data() + chunk.size() - 4, static_cast<uint32_t>(crc));
  png->insert(png->begin() + kHeaderEnd, chunk.begin(), chunk.end());
  return true;
}

std::optional<TexelChunk> FindTexelChunk(const uint8_t* head, size_t head_size,
                                         uint64_t file_size) {
  if (head_size < kTexelFieldsEnd || !IsPng(head, head_size) ||
      std::memcmp(head + kHeaderEnd + 4, kTexelChunkType, 4) != 0) {
    return std::nullopt;
  }
  const uint8_t* fields = head + kHeaderEnd + 8;
  TexelChunk chunk{zev::load_be32(fields), zev::load_be32(fields + 4), 0};
  if (!SideOk(chunk.width, chunk.height) ||
      !HeaderOfSize(head, head_size, chunk.width, chunk.height)) {
    return std::nullopt;
  }
  const uint64_t padding = zev::load_be32(fields + 8);
  const uint64_t texel_bytes = static_cast<uint64_t>(chunk.width) * chunk.height * 4;
  chunk.offset = kTexelFieldsEnd + padding;
  if (zev::load_be32(head + kHeaderEnd) != 12 + padding + texel_bytes ||
      chunk.offset % kTexelAlignment != 0 || chunk.offset + texel_bytes + 4 > file_size) {
    return std::nullopt;
  }
  return chunk;
}

}  // namespace zev::gpu

using namespace zev::gpu;

int32_t D3DXCreateTextureFromFileEx(D3DDevice* device, const char* path, uint32_t width,
                                    uint32_t height, uint32_t mip_levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, uint32_t filter,
                                    uint32_t mip_filter, uint32_t colour_key, void* source_info,
                                    void* palette, D3DTexture** texture_out) {
  (void)mip_levels, (void)usage, (void)pool, (void)filter, (void)mip_filter, (void)colour_key,
      (void)source_info, (void)palette;
  constexpr const char* kSite = "D3DXCreateTextureFromFileEx";
  if (texture_out != nullptr) *texture_out = nullptr;
  const std::string name = path != nullptr ? path : "(null)";
  if (device != nullptr) {
    CallLog(device, "{} {} {} {} 0x{:08X}", kSite, name, width, height, format);
  }
  auto fail = [&](const std::string& fault, int32_t status) {
    ZEV_LOG_ERROR(GpuLogCategory(), "{}: '{}': {}", kSite, name, fault);
    return status;
  };
  if (device == nullptr || path == nullptr || texture_out == nullptr) {
    return fail("no device, path or texture out", D3DERR_INVALIDCALL);
  }
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_LIN_A8R8G8B8) {
    return fail(fmt::format("format 0x{:08X} is not supported (only A8R8G8B8)", format),
                D3DERR_INVALIDCALL);
  }
  // Guest paths stay inside the game data root; the resolver logs why a path is refused.
  const auto file = zev::kernel::ResolveGuestPath(name);
  if (!file) {
    // The resolver has said why; a picture that is not there is the caller's error to report
    // (the title's disc-error message names it), so this line is only detail for the log.
    ZEV_LOG_INFO(GpuLogCategory(), "{}: '{}': not found or outside the game data root", kSite, name);
    return E_FAIL;
  }
  // O_NONBLOCK: a FIFO under a picture's name is refused below instead of waiting for a writer.
  const zev::Fd fd{open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat st {};
  if (!fd.valid() || fstat(fd.get(), &st) != 0) {
    return fail(std::string("cannot be read: ") + std::strerror(errno), E_FAIL);
  }
  if (!S_ISREG(st.st_mode)) return fail(std::string("is ") + zev::FileKindName(st.st_mode), E_FAIL);
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > kMaxPictureFileBytes) return fail("file too large", E_FAIL);
  // Texels made at build time are mapped, not read: a page costs nothing until something reads it
  // (the null device never does).
  uint8_t head[kTexelChunkHead];
  const bool has_head = size >= sizeof head && ReadAt(fd.get(), head, sizeof head, 0);
  if (const auto chunk = has_head ? FindTexelChunk(head, sizeof head, size) : std::nullopt;
      chunk && chunk->width == width && chunk->height == height) {
    const TexelFile texels{fd.get(), chunk->offset, name};
    if (D3DTexture* t = CreateTexture(device, width, height, format, &texels)) {
      t->generation.fetch_add(1, std::memory_order_release);
      *texture_out = t;
      return D3D_OK;
    }
    // A mapping the system refuses: the picture is decoded like any other.
  }
  // Read into memory left uncleared: the read writes all of it.
  const auto bytes_size = static_cast<size_t>(size);
  const std::unique_ptr<uint8_t[]> bytes(new uint8_t[bytes_size == 0 ? 1 : bytes_size]);
  if (!ReadAt(fd.get(), bytes.get(), bytes_size, 0)) return fail("cannot be read", E_FAIL);
  std::string fault;
  if (!Decodable(bytes.get(), bytes_size, width, height, &fault)) return fail(fault, E_FAIL);
  // The picture is decoded straight into the texture's memory.
  D3DTexture* t = CreateTexture(device, width, height, format, nullptr);
  if (t == nullptr) return fail("texture creation failed", E_OUTOFMEMORY);
  if (!DecodePictureInto(bytes.get(), bytes_size, width, height, t->data, t->pitch, &fault)) {
    D3DResource_Release(t);
    return fail(fault, E_FAIL);
  }
  t->generation.fetch_add(1, std::memory_order_release);
  *texture_out = t;
  return D3D_OK;
}
