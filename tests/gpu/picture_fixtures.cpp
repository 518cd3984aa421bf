/*
 * Encodes one small reference picture with libpng and libjpeg into byte vectors and computes the
 * same picture's texels for comparison. Rgba decides the colour of each pixel, and ReferenceArgb,
 * MakePng and MakeJpeg all draw on it, so encoded bytes and expected values agree. The palette
 * variant writes indices instead, whose order must match the colours in Rgba. PatchPngHeader
 * alters a finished PNG to make malformed ones.
 */
#include "tests/gpu/picture_fixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace prismora::test::gpu {
namespace {

void Rgba(uint32_t x, uint32_t y, uint8_t out[4], bool with_alpha) {
  const bool right = x >= 8, bottom = y >= 4;
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  const auto& c = colours[(bottom ? 2 : 0) + (right ? 1 : 0)];
  out[0] = c[0], out[1] = c[1], out[2] = c[2];
  out[3] = (with_alpha && x == 8 && y == 4) ? 128 : 255;
}

// Pure red, green and blue all come to 255 / 3 = 85, so in the grey picture only the white block
// stands out.
uint8_t Grey(const uint8_t rgb[4]) { return static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3); }

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

}  // namespace

uint32_t ReferenceArgb(uint32_t x, uint32_t y, bool with_alpha, bool grey) {
  uint8_t c[4];
  Rgba(x, y, c, with_alpha);
  if (grey) c[0] = c[1] = c[2] = Grey(c);
  return (uint32_t{c[3]} << 24) | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
}

std::vector<uint8_t> MakePng(PngKind kind) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by a longjmp to this point. The caller then gets an empty vector, which
  // it can tell from any real PNG.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, Flush);
  int colour = PNG_COLOR_TYPE_RGBA, depth = 8, channels = 4;
  if (kind == PngKind::kRgb) colour = PNG_COLOR_TYPE_RGB, channels = 3;
  if (kind == PngKind::kGrey) colour = PNG_COLOR_TYPE_GRAY, channels = 1;
  if (kind == PngKind::kPalette) colour = PNG_COLOR_TYPE_PALETTE, channels = 1;
  if (kind == PngKind::kRgba16) depth = 16;
  png_set_IHDR(png, info, kPictureWidth, kPictureHeight, depth, colour,
               kind == PngKind::kInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind == PngKind::kPalette) {
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 4);
  }
  png_write_info(png, info);
  // Adam7 takes seven passes, and libpng wants every row again in each of them, picking out the
  // pixels itself.
  const int passes = kind == PngKind::kInterlaced ? png_set_interlace_handling(png) : 1;
  const size_t bytes = depth / 8;
  std::vector<uint8_t> row(kPictureWidth * channels * bytes);
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
      for (uint32_t x = 0; x < kPictureWidth; ++x) {
        uint8_t c[4];
        Rgba(x, y, c, true);
        if (kind == PngKind::kGrey) {
          row[x] = Grey(c);
        } else if (kind == PngKind::kPalette) {
          // The index must follow the palette order above: pixel (8, 4) gives 2 + 1 = 3, white.
          row[x] = static_cast<uint8_t>((y >= 4 ? 2 : 0) + (x >= 8 ? 1 : 0));
        } else {
          for (int ch = 0; ch < channels; ++ch) {
            // At 16 bits the value goes into both bytes: 128 becomes 0x8080, whose high byte is
            // 128 again, so reducing to 8 bits loses nothing.
            for (size_t b = 0; b < bytes; ++b) row[(x * channels + ch) * bytes + b] = c[ch];
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> MakeJpeg(bool progressive, bool cmyk) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kPictureWidth;
  info.image_height = kPictureHeight;
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so this comes after it is set and before the quality
  // and sampling changes, which it would undo.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Full-resolution chroma: the blocks' edges then decode without colour bleeding.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(kPictureWidth * 4);
  while (info.next_scanline < info.image_height) {
    for (uint32_t x = 0; x < kPictureWidth; ++x) {
      uint8_t c[4];
      Rgba(x, info.next_scanline, c, false);
      if (cmyk) {
        // CMYK counts ink, so each channel is inverted and black stays 0: red gives (0, 255, 255,
        // 0).
        for (int ch = 0; ch < 3; ++ch) row[x * 4 + ch] = static_cast<uint8_t>(255 - c[ch]);
        row[x * 4 + 3] = 0;
      } else {
        std::memcpy(&row[x * 3], c, 3);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller, so it is copied
  // and then freed here.
  std::free(buffer);
  return out;
}

std::vector<uint8_t> PatchPngHeader(std::vector<uint8_t> png, uint32_t width, uint32_t height,
                                    uint8_t colour_type) {
  // Signature (8), IHDR length (4), "IHDR" (4), then width, height, depth, colour type...
  auto put32 = [&](size_t at, uint32_t v) {
    png[at] = static_cast<uint8_t>(v >> 24), png[at + 1] = static_cast<uint8_t>(v >> 16);
    png[at + 2] = static_cast<uint8_t>(v >> 8), png[at + 3] = static_cast<uint8_t>(v);
  };
  put32(16, width);
  put32(20, height);
  png[25] = colour_type;
  // The CRC spans the type and the 13 data bytes, 17 from offset 12. The vector must hold the
  // whole header, 33 bytes, since no offset is checked.
  put32(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

}  // namespace prismora::test::gpu
