// The shader storage: program binaries kept per title, reused only by the driver and sources that
// made them, and corrupt or foreign entries thrown away and linked again.
#include <filesystem>
#include <fstream>
#include <functional>

#include "runtime/gpu/gl/gl_shader_storage.h"
#include "tests/gpu/gpu_test_support.h"
#include "tests/support/e2e.h"

namespace prismora::test::gpu {
namespace {

using zev::gpu::gl::ShaderStorage;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(ShaderStorageEntries, RoundTripUnderTheTitleFolder) {
  TempDir dir;
  ShaderStorage storage;
  ASSERT_TRUE(storage.Open(dir.path(), 0x4D5307D2));
  EXPECT_EQ(storage.EntryPath(0x12).parent_path(), dir.path() / "shaders" / "4D5307D2");
  const ShaderStorage::Entry entry{0x8764, {1, 2, 3, 4, 5}};
  ASSERT_TRUE(storage.Store(0x12, "vendor|renderer|4.5", entry));
  const auto back = storage.Load(0x12, "vendor|renderer|4.5");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->format, 0x8764u);
  EXPECT_EQ(back->binary, entry.binary);
  EXPECT_FALSE(storage.Load(0x13, "vendor|renderer|4.5").has_value());  // no entry: not a discard
  EXPECT_EQ(storage.counts().discarded, 0u);
}

TEST(ShaderStorageEntries, ClosedStorageKeepsNothing) {
  ShaderStorage storage;
  EXPECT_FALSE(storage.is_open());
  EXPECT_FALSE(storage.Store(1, "d", {1, {1}}));
  EXPECT_FALSE(storage.Load(1, "d").has_value());
  TempDir dir;
  WriteBytes(dir / "file", "x");  // a file where the folder should go
  EXPECT_FALSE(storage.Open(dir / "file", 1));
  EXPECT_FALSE(storage.is_open());
}

TEST(ShaderStorageEntries, CorruptOrForeignEntriesAreDiscarded) {
  const std::string driver = "vendor|renderer|4.5";
  struct Case {
    const char* what;
    // Turns a sound entry (written for key 7 by `driver`) into the bad one; returns the driver
    // that then loads key 7.
    std::function<std::string(const std::filesystem::path&, std::string*)> spoil;
  } cases[] = {
      {"garbage", [&](auto&, std::string* b) { *b = "not a program at all"; return driver; }},
      {"empty", [&](auto&, std::string* b) { b->clear(); return driver; }},
      {"truncated", [&](auto&, std::string* b) { b->pop_back(); return driver; }},
      {"one byte longer", [&](auto&, std::string* b) { b->push_back('x'); return driver; }},
      {"flipped binary byte", [&](auto&, std::string* b) { b->back() ^= 1; return driver; }},
      {"huge length field", [&](auto&, std::string* b) { (*b)[27] = '\x7F'; return driver; }},
      {"another driver", [&](auto&, std::string*) { return std::string("vendor|other|4.5"); }},
      {"made from other sources",
       [&](auto&, std::string* b) { (*b)[8] ^= 1; return driver; }},
      // Larger than any entry can be: refused by its size, before a byte of it is read.
      {"larger than the largest entry",
       [&](const std::filesystem::path& p, std::string* b) {
         *b = ReadBytes(p);
         b->resize((64u << 20) + 4096 + 36 + 1);
         return driver;
       }},
      {"a folder in the entry's place",
       [&](const std::filesystem::path& p, std::string* b) {
         b->clear();
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
         return driver;
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ShaderStorage storage;
    ASSERT_TRUE(storage.Open(dir.path(), 1));
    ASSERT_TRUE(storage.Store(7, driver, {0x8764, {9, 8, 7, 6}}));
    const auto path = storage.EntryPath(7);
    std::string bytes = ReadBytes(path);
    const std::string reader = c.spoil(path, &bytes);
    if (!std::filesystem::is_directory(path)) WriteBytes(path, bytes);
    EXPECT_FALSE(storage.Load(7, reader).has_value()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    EXPECT_EQ(storage.counts().discarded, 1u) << c.what;
  }
}

// The GL device with storage: the first run stores, the next loads, a spoilt entry is relinked.
class GlShaderStorage : public ::testing::Test {
 protected:
  struct Run {
    ShaderStorage::Counts counts;
    float red = -1;  // the drawn pixel
    int rows = 0;    // lit rows of column 4
  };
  // Fills the target, or with `wide_line` draws a line 3 pixels wide along row 4.
  Run LinkAndDraw(bool wide_line = false) {
    auto storage = std::make_shared<ShaderStorage>();
    EXPECT_TRUE(storage->Open(dir_.path(), 0x4D5307D2));
    std::string error;
    auto harness = DeviceHarness::Create(HarnessBackend::kGl, 8, 8, &error, storage);
    EXPECT_NE(harness, nullptr) << error;
    Run run;
    if (harness == nullptr) return run;
    D3DDevice* d = harness->device();
    {
      TestProgram colour(d, kLineElements, kColourVs, kColourPs);
      EXPECT_TRUE(colour.ok());
      BindPixelSpace(d, colour);
      D3DDevice_Clear(d, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
      if (wide_line) {
        D3DDevice_SetRenderState_LineWidth(d, 3.0f);
        DrawInline(d, D3DPT_LINELIST, std::vector<LineVertex>{{0, 4.5f, 0, 1, 1, 0, 0, 1},
                                                              {8, 4.5f, 0, 1, 1, 0, 0, 1}});
        D3DDevice_SetRenderState_LineWidth(d, 1.0f);
      } else {
        DrawInline(d, D3DPT_QUADLIST, PixelQuad(0, 0, 8, 8, 1, 0, 0));
      }
      std::vector<float> px;
      EXPECT_TRUE(harness->ReadBackBuffer(&px));
      if (!px.empty()) run.red = Px(px, 8, 4, 4, 0);
      for (uint32_t y = 0; y < 8 && !px.empty(); ++y) run.rows += Px(px, 8, 4, y, 0) > 0.5f;
    }
    run.counts = storage->counts();
    entries_.clear();
    for (const auto& e : std::filesystem::directory_iterator(storage->EntryPath(0).parent_path())) {
      entries_.push_back(e.path());
    }
    return run;
  }

  TempDir dir_;
  std::vector<std::filesystem::path> entries_;
};

TEST_F(GlShaderStorage, StoredProgramIsReusedAndASpoiltEntryIsRelinkedAndRewritten) {
  const Run first = LinkAndDraw();
  EXPECT_EQ(first.red, 1.0f);
  if (first.counts.stored == 0) GTEST_SKIP() << "this driver keeps no program binaries";
  ASSERT_EQ(entries_.size(), 1u);
  const std::filesystem::path entry = entries_[0];
  const std::string sound = ReadBytes(entry);

  const Run second = LinkAndDraw();
  EXPECT_EQ(second.red, 1.0f);
  EXPECT_EQ(second.counts.loaded, 1u);
  EXPECT_EQ(second.counts.stored, 0u);

  // Garbage in the entry: discarded, the program still links and draws, the entry is rewritten.
  WriteBytes(entry, "garbage garbage garbage garbage garbage garbage");
  const Run third = LinkAndDraw();
  EXPECT_EQ(third.red, 1.0f);
  EXPECT_EQ(third.counts.discarded, 1u);
  EXPECT_EQ(third.counts.stored, 1u);
  EXPECT_EQ(ReadBytes(entry), sound);

  // An entry that passes every check but holds a binary the driver refuses: same key, driver
  // and format, the binary zeroed and stored through the storage so the checksum holds.
  const auto key = std::stoull(entry.stem().string(), nullptr, 16);
  const uint32_t driver_size = *reinterpret_cast<const uint32_t*>(sound.data() + 20);
  const std::string driver = sound.substr(36, driver_size);
  auto store_refused_binary = [&] {
    ShaderStorage writer;
    EXPECT_TRUE(writer.Open(dir_.path(), 0x4D5307D2));
    ShaderStorage::Entry zeros{*reinterpret_cast<const uint32_t*>(sound.data() + 16),
                               std::vector<uint8_t>(sound.size() - 36 - driver_size, 0)};
    return writer.Store(key, driver, zeros);
  };
  EXPECT_TRUE(store_refused_binary());
  const Run fourth = LinkAndDraw();
  EXPECT_EQ(fourth.red, 1.0f);
  EXPECT_EQ(fourth.counts.discarded, 1u);
  EXPECT_EQ(fourth.counts.stored, 1u) << "one refusal: stored again";
  EXPECT_EQ(ReadBytes(entry), sound);

  // Refused again after it was stored again: the program is not stored for this driver any
  // more, and the next start links it without storing or refusing anything.
  EXPECT_TRUE(store_refused_binary());
  const Run fifth = LinkAndDraw();
  EXPECT_EQ(fifth.red, 1.0f);
  EXPECT_EQ(fifth.counts.discarded, 1u);
  EXPECT_EQ(fifth.counts.stored, 0u);
  EXPECT_FALSE(std::filesystem::exists(entry));
  const Run sixth = LinkAndDraw();
  EXPECT_EQ(sixth.red, 1.0f);
  EXPECT_EQ(sixth.counts.loaded + sixth.counts.stored + sixth.counts.discarded, 0u);
  EXPECT_FALSE(store_refused_binary()) << "the storage itself keeps it out";

  // Another driver's refusals say nothing about this one.
  WriteBytes(entry.parent_path() / (entry.stem().string() + ".refused"), "another driver\n9\n");
  const Run seventh = LinkAndDraw();
  EXPECT_EQ(seventh.counts.stored, 1u);
  EXPECT_EQ(ReadBytes(entry), sound);
}

TEST_F(GlShaderStorage, WideLineVariantIsStoredUnderItsOwnKeyAndReused) {
  const Run first = LinkAndDraw(true);
  EXPECT_EQ(first.rows, 3);
  if (first.counts.stored == 0) GTEST_SKIP() << "this driver keeps no program binaries";
  EXPECT_EQ(first.counts.stored, 2u);  // the program and its wide-line variant
  EXPECT_EQ(entries_.size(), 2u);

  const Run second = LinkAndDraw(true);
  EXPECT_EQ(second.rows, 3);
  EXPECT_EQ(second.counts.loaded, 2u);
  EXPECT_EQ(second.counts.stored, 0u);
}

}  // namespace
}  // namespace prismora::test::gpu
