// Picture loading: every PNG colour type and both JPEG codings give the reference pixels, padded
// or cropped to the asked size; malformed files and bad paths fail cleanly.
#include <sys/stat.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "runtime/gpu/device_picture.h"
#include "runtime/kernel/files.h"
#include "tests/gpu/gpu_test_support.h"
#include "tests/gpu/picture_fixtures.h"
#include "tests/support/e2e.h"

namespace prismora::test::gpu {
namespace {

// Writes fixture files into a temporary game data root, loads them through the texture-from-file
// call and compares the texels with the reference picture. Load names the file by a game path,
// Texel reads one pixel of the result, and ChannelDistance allows for JPEG loss. The later tests
// add a chunk of ready texels to a PNG: a load at the picture's own size maps them from the file,
// while another size or an unfit chunk can fall back to the image. The chunk's texels differ from
// the image's, so each result shows its source.
void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is process-wide state, so the old one is kept for TearDown to put back.
    old_root_ = zev::kernel::GameDataRoot();
    zev::kernel::SetGameDataRoot(dir_.path());
    harness_ = MakeHarness(HarnessBackend::kRecord, 32, 18);
    ASSERT_NE(harness_, nullptr);
  }
  void TearDown() override {
    harness_.reset();
    zev::kernel::SetGameDataRoot(old_root_);
  }
  int32_t Load(const std::string& path, uint32_t w, uint32_t h, D3DTexture** out) {
    return D3DXCreateTextureFromFileEx(harness_->device(), path.c_str(), w, h, 1, 0,
                                       D3DFMT_A8R8G8B8, 0, 1, 1, 0, nullptr, nullptr, out);
  }

  TempDir dir_;
  std::filesystem::path old_root_;
  std::unique_ptr<DeviceHarness> harness_;
};

uint32_t Texel(const D3DTexture* t, uint32_t x, uint32_t y) {
  uint32_t v;
  // Rows lie pitch bytes apart, which may be more than width * 4, and the coordinates are not
  // checked.
  std::memcpy(&v, t->data + static_cast<size_t>(y) * t->pitch + x * 4, 4);
  return v;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) {
    // The worst channel counts, not the sum: 0xFFFF0000 against 0xFFFC0200 is 3.
    worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) -
                                     static_cast<int>((b >> s) & 0xFF)));
  }
  return worst;
}

TEST_F(Pictures, EveryCodingGivesTheReferencePixelsPaddedOrCropped) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool alpha, grey;
    int tolerance;  // JPEG is lossy even at full quality
  } cases[] = {
      {"rgba.png", MakePng(PngKind::kRgba), true, false, 0},
      {"rgb.png", MakePng(PngKind::kRgb), false, false, 0},
      {"grey.png", MakePng(PngKind::kGrey), false, true, 0},
      {"palette.png", MakePng(PngKind::kPalette), false, false, 0},
      {"rgba16.png", MakePng(PngKind::kRgba16), true, false, 0},
      {"interlaced.png", MakePng(PngKind::kInterlaced), true, false, 0},
      {"baseline.jpg", MakeJpeg(false, false), false, false, 4},
      {"progressive.jpg", MakeJpeg(true, false), false, false, 4},
  };
  struct Size {
    uint32_t w, h;
  } sizes[] = {{kPictureWidth, kPictureHeight}, {20, 10}, {8, 4}};
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    Write(dir_ / "pics" / c.name, c.bytes);
    for (const auto& s : sizes) {
      D3DTexture* t = nullptr;
      ASSERT_EQ(Load(std::string("game:\\pics\\") + c.name, s.w, s.h, &t), D3D_OK) << c.name;
      ASSERT_NE(t, nullptr);
      // Probes: the centre of each block, the half-transparent texel, and the padding.
      const uint32_t probes[][2] = {{2, 1}, {12, 1}, {2, 6}, {12, 6}, {8, 4}, {17, 2}, {3, 9}};
      for (const auto& p : probes) {
        // Probes outside the asked size are skipped: at 8 x 4 only (2, 1) is left, while (17, 2)
        // and (3, 9) count only at 20 x 10.
        if (p[0] >= s.w || p[1] >= s.h) continue;
        const bool inside = p[0] < kPictureWidth && p[1] < kPictureHeight;
        // Padding has to be zero in every channel, alpha included.
        const uint32_t want = inside ? ReferenceArgb(p[0], p[1], c.alpha, c.grey) : 0u;
        EXPECT_LE(ChannelDistance(Texel(t, p[0], p[1]), want), c.tolerance)
            << c.name << " at " << p[0] << "," << p[1] << " in " << s.w << "x" << s.h
            << std::hex << " got " << Texel(t, p[0], p[1]) << " want " << want;
      }
      D3DResource_Release(t);
    }
  }
}

TEST_F(Pictures, MalformedFilesFailCleanly) {
  const auto png = MakePng(PngKind::kRgba);
  auto truncated = png;
  truncated.resize(png.size() / 2);
  auto bad_crc = png;
  bad_crc[20] ^= 0x01;  // inside IHDR, CRC left as it was
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", truncated},
      {"bad CRC", bad_crc},
      {"empty", {}},
      {"zero size", PatchPngHeader(png, 0, 8, 6)},
      {"65535 x 65535", PatchPngHeader(png, 65535, 65535, 6)},
      {"unsupported colour type", PatchPngHeader(png, 16, 8, 5)},
      {"CMYK JPEG", MakeJpeg(false, true)},
      {"not a picture", {'h', 'e', 'l', 'l', 'o'}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "bad" + std::to_string(n++) + ".png";
    Write(dir_ / name, c.bytes);
    // A bogus non-null pointer, so the null check proves that a failed load clears the output.
    D3DTexture* t = reinterpret_cast<D3DTexture*>(0x1);
    EXPECT_LT(Load("game:\\" + name, 16, 8, &t), 0) << c.what;
    EXPECT_EQ(t, nullptr) << c.what;
  }
  std::filesystem::create_directories(dir_ / "folder.png");
  D3DTexture* t = nullptr;
  EXPECT_LT(Load("game:\\folder.png", 16, 8, &t), 0) << "a directory";
  // Opening a FIFO for reading normally waits for a writer, so a loader that simply opened it
  // would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  EXPECT_LT(Load("game:\\pipe.png", 16, 8, &t), 0) << "a FIFO: refused, not waited on";
  EXPECT_LT(Load("game:\\missing.png", 16, 8, &t), 0) << "a missing file";
  EXPECT_EQ(t, nullptr);
}

TEST_F(Pictures, GamePathsResolveCaseInsensitivelyInsideTheRootOnly) {
  Write(dir_ / "media" / "splash.png", MakePng(PngKind::kRgb));
  // The file outside really exists, so the load below must fail for its path and not for a missing
  // file.
  Write(dir_.path().parent_path() / "outside.png", MakePng(PngKind::kRgb));
  D3DTexture* t = nullptr;
  ASSERT_EQ(Load("game:\\Media\\Splash.PNG", 16, 8, &t), D3D_OK);
  D3DResource_Release(t);
  t = nullptr;
  EXPECT_LT(Load("game:\\..\\outside.png", 16, 8, &t), 0);
  EXPECT_LT(Load((dir_.path() / "media" / "splash.png").string(), 16, 8, &t), 0)
      << "a host path without the game device";
  EXPECT_EQ(t, nullptr);
  // It lies beside the temporary directory, not in it, and is removed by hand.
  std::filesystem::remove(dir_.path().parent_path() / "outside.png");
}

TEST_F(Pictures, OnlyTheArgbFormatAndSaneSizesAreAccepted) {
  Write(dir_ / "p.png", MakePng(PngKind::kRgba));
  D3DTexture* t = nullptr;
  EXPECT_LT(D3DXCreateTextureFromFileEx(harness_->device(), "game:\\p.png", 16, 8, 1, 0,
                                        D3DFMT_L8, 0, 1, 1, 0, nullptr, nullptr, &t), 0);
  EXPECT_LT(Load("game:\\p.png", 0, 8, &t), 0);
  // 65535 x 65535 texels of four bytes are about 17 GB, more than 32 bits can count.
  EXPECT_LT(Load("game:\\p.png", 65535, 65535, &t), 0);
  EXPECT_EQ(t, nullptr);
}

// The reference picture's PNG with texels of its own in the texel chunk (each texel names its
// place), so a load shows which of the two it used.
std::vector<uint8_t> ChunkRgba() {
  std::vector<uint8_t> rgba(kPictureWidth * kPictureHeight * 4);
  for (uint32_t i = 0; i < kPictureWidth * kPictureHeight; ++i) {
    // 16 x 8 gives 128 texels, so i fits a byte and red alone names the texel.
    rgba[i * 4 + 0] = static_cast<uint8_t>(i);
    rgba[i * 4 + 1] = 0x5A;
    rgba[i * 4 + 2] = static_cast<uint8_t>(255 - i);
    rgba[i * 4 + 3] = 0xC3;
  }
  return rgba;
}
uint32_t ChunkArgb(uint32_t x, uint32_t y) {
  const uint32_t i = y * kPictureWidth + x;
  // The same values packed as ARGB, while ChunkRgba lists bytes in R, G, B, A order. Texel (3, 3)
  // has i = 51 and is 0xC3335ACC.
  return 0xC3000000u | i << 16 | 0x5Au << 8 | (255 - i);
}

std::vector<uint8_t> PngWithTexels() {
  std::vector<uint8_t> png = MakePng(PngKind::kRgba);
  EXPECT_TRUE(zev::gpu::AddTexelChunk(&png, ChunkRgba().data(), kPictureWidth, kPictureHeight));
  return png;
}

void PutBig32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  // Most significant byte first, as PNG stores its numbers. The vector must reach to at + 4.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST_F(Pictures, TexelsMadeAtBuildTimeAreMappedAndAFaultyChunkFallsBackToTheImage) {
  const std::vector<uint8_t> good = PngWithTexels();
  // The chunk's fields follow the 33 bytes of signature and header: length at 33, type at 37,
  // width at 41, height at 45, padding at 49.
  auto wide = good;
  // This change and the next two leave the chunk's CRC as it was, so the image behind must load
  // although the CRC no longer matches.
  PutBig32(wide, 41, kPictureWidth + 1);
  auto unaligned = good;
  PutBig32(unaligned, 49, 100);
  auto renamed = good;
  // A lower-case first letter marks a chunk that PNG readers may skip, so the image stays readable
  // under the new name.
  renamed[37] = 'c';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t w, h;
    bool mapped;  // the texels are the chunk's, else the image's
  } cases[] = {
      {"the chunk at the asked size", good, kPictureWidth, kPictureHeight, true},
      {"another size than asked", good, 20, 10, false},
      {"a width unlike the header's", wide, kPictureWidth, kPictureHeight, false},
      {"texels off a page boundary", unaligned, kPictureWidth, kPictureHeight, false},
      {"another chunk after the header", renamed, kPictureWidth, kPictureHeight, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "chunk" + std::to_string(n++) + ".png";
    Write(dir_ / name, c.bytes);
    D3DTexture* t = nullptr;
    ASSERT_EQ(Load("game:\\" + name, c.w, c.h, &t), D3D_OK);
    EXPECT_EQ(t->storage.mapped(), c.mapped);
    // Only the picture's own area is compared, which both asked sizes contain; the padding at 20 x
    // 10 is probed in another test.
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
      for (uint32_t x = 0; x < kPictureWidth; ++x) {
        const uint32_t want = c.mapped ? ChunkArgb(x, y) : ReferenceArgb(x, y, true, false);
        ASSERT_EQ(Texel(t, x, y), want) << x << "," << y;
      }
    }
    D3DResource_Release(t);
  }
}

TEST_F(Pictures, AMappedPictureIsTheTexturesOwnAndItsFileStaysAsItWas) {
  const std::vector<uint8_t> png = PngWithTexels();
  Write(dir_ / "p.png", png);
  D3DTexture* t = nullptr;
  ASSERT_EQ(Load("game:\\p.png", kPictureWidth, kPictureHeight, &t), D3D_OK);
  ASSERT_TRUE(t->storage.mapped());
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(t, 0, &lr, nullptr, 0), D3D_OK);
  // Pitch times height covers the whole level, so no texel keeps its mapped value.
  std::memset(lr.pBits, 0x11, static_cast<size_t>(lr.Pitch) * kPictureHeight);
  D3DTexture_UnlockRect(t, 0);
  // Giving the pages back (as after an upload) loses neither what was written nor the file's.
  t->storage.page_out();
  EXPECT_EQ(Texel(t, 3, 3), 0x11111111u);
  D3DTexture* fresh = nullptr;
  // A second load maps the same file and must see the original texels: neither the write nor the
  // paging out may reach the file.
  ASSERT_EQ(Load("game:\\p.png", kPictureWidth, kPictureHeight, &fresh), D3D_OK);
  fresh->storage.page_out();
  EXPECT_EQ(Texel(fresh, 3, 3), ChunkArgb(3, 3));
  D3DResource_Release(fresh);
  D3DResource_Release(t);
  std::ifstream in(dir_ / "p.png", std::ios::binary);
  const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  EXPECT_TRUE(after == png) << "a write to the texture reached the file";

  // Cut inside the texels, or a chunk longer than the file: nothing is mapped past the end, and
  // the image behind the chunk cannot be read either.
  auto long_chunk = png;
  // The chunk starts at byte 33, so a length equal to the whole file's size must run past its end.
  PutBig32(long_chunk, 33, static_cast<uint32_t>(png.size()));
  const std::vector<uint8_t> faulty[] = {
      std::vector<uint8_t>(png.begin(), png.begin() + 4096 + 64), long_chunk};
  for (const auto& bytes : faulty) {
    Write(dir_ / "faulty.png", bytes);
    // In the first round t still holds the address of the released texture, so it is cleared
    // before the load.
    t = nullptr;
    EXPECT_LT(Load("game:\\faulty.png", kPictureWidth, kPictureHeight, &t), 0);
    EXPECT_EQ(t, nullptr);
  }
}

// A copy over the game data or a truncation by hand cuts a picture short under a running game:
// its texels, read at a first draw and again once their pages were given back, read as zeros
// where the file lost them, with one line naming it (a bus error ended the game), and a write to
// the texture still lands.
TEST_F(Pictures, AMappedPictureCutShortOnDiskReadsAsZerosAndNamesIt) {
  Write(dir_ / "cut.png", PngWithTexels());
  D3DTexture* t = nullptr;
  ASSERT_EQ(Load("game:\\cut.png", kPictureWidth, kPictureHeight, &t), D3D_OK);
  ASSERT_TRUE(t->storage.mapped());
  EXPECT_EQ(Texel(t, 3, 3), ChunkArgb(3, 3)) << "the first draw's read";
  t->storage.page_out();  // as after an upload
  // With its pages given back, the next read has to go to the file, which is now empty, so every
  // texel lies past its end.
  std::filesystem::resize_file(dir_ / "cut.png", 0);
  // The message comes with the read itself, so the capture starts before it and the texel is
  // checked in between.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Texel(t, 3, 3), 0u) << "read again after the pages were given back";
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("game:\\cut.png' was cut short on disk"), std::string::npos) << said;
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3DTexture_LockRect(t, 0, &lr, nullptr, 0), D3D_OK);
  // Pages that lost their file must still take writes, so the whole level is filled and a texel
  // read back.
  std::memset(lr.pBits, 0x22, static_cast<size_t>(lr.Pitch) * kPictureHeight);
  D3DTexture_UnlockRect(t, 0);
  EXPECT_EQ(Texel(t, 3, 3), 0x22222222u);
  D3DResource_Release(t);
}

TEST(TexelChunk, OtherReadersSeeAnOrdinaryPngAndASizeUnlikeTheHeaderIsRefused) {
  std::vector<uint8_t> png = PngWithTexels();
  // Every other reader skips the chunk, and finds its CRC right.
  std::vector<uint32_t> argb;
  std::string fault;
  // The decoder must return the image's own pixel, here red at (1, 0), and not the chunk's texel,
  // whose alpha is 0xC3.
  ASSERT_TRUE(zev::gpu::DecodePicture(png.data(), png.size(), kPictureWidth, kPictureHeight,
                                      &argb, &fault))
      << fault;
  EXPECT_EQ(argb[1], ReferenceArgb(1, 0, true, false));
  const uint32_t length = static_cast<uint32_t>(png[33]) << 24 | png[34] << 16 | png[35] << 8 |
                          png[36];
  // A PNG chunk is length, type, data and CRC, and the CRC covers type and data: length + 4 bytes
  // from 37. The stored value then sits at 33 + 4 + 4 + length.
  const uLong crc = crc32(0L, png.data() + 37, length + 4);
  const size_t at = 41 + length;
  EXPECT_EQ(static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 |
                png[at + 3],
            static_cast<uint32_t>(crc));

  const std::vector<uint8_t> plain = MakePng(PngKind::kRgba);
  std::vector<uint8_t> copy = plain;
  // A height of 4 against the header's 8 is refused, and a refused call must leave the bytes
  // untouched.
  EXPECT_FALSE(zev::gpu::AddTexelChunk(&copy, ChunkRgba().data(), kPictureWidth, 4));
  EXPECT_TRUE(copy == plain);
  std::vector<uint8_t> not_png = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(zev::gpu::AddTexelChunk(&not_png, ChunkRgba().data(), kPictureWidth, 4));
}

}  // namespace
}  // namespace prismora::test::gpu
