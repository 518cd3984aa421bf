// The title image container: what the writer produces loads, and every kind of damage fails with
// a status of 0x40000000 or above and a fault naming it, without reading outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "generated/ppc_image.h"
#include "runtime/core/status.h"
#include "runtime/core/xex_image.h"

namespace {

using zev::core::XexHeader;

// Describes the program the loader checks a file against, using the same generated constants as
// TitleHeader, so an unedited file matches it. No guest function is needed to load an image, so
// the table holds only a null entry.
PPCImageInfo TitleInfo() {
  // Static, so the table outlives this call whatever the returned struct keeps of it.
  static const PPCFuncMapping none[] = {{0, nullptr}};
  return {kPPCCodeBase, kPPCCodeSize, kPPCImageBase, kPPCImageSize, none, 0, {}, nullptr, {0, 0, 0, 0, 0, 0, 0, 1}};
}

// Base, size and entry agree with TitleInfo; a damage case then breaks that agreement by
// overwriting one field of the serialized bytes.
XexHeader TitleHeader() {
  XexHeader h;
  h.image_base = kPPCImageBase;
  h.image_size = kPPCImageSize;
  h.entry_point = kPPCEntryPoint;
  h.title_id = kPPCTitleId;
  return h;
}

// Overwrites four bytes in place, high byte first: 0x82100000 at offset 12 becomes 82 10 00 00 in
// bytes 12 to 15. Nothing is bounds-checked, so offset + 3 must lie inside the file.
void PutBE32(std::vector<uint8_t>& file, size_t offset, uint32_t v) {
  file[offset] = static_cast<uint8_t>(v >> 24);
  file[offset + 1] = static_cast<uint8_t>(v >> 16);
  file[offset + 2] = static_cast<uint8_t>(v >> 8);
  file[offset + 3] = static_cast<uint8_t>(v);
}

TEST(XexImage, WrittenImageLoadsAtItsBaseWithTheRestZeroed) {
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  const auto file = zev::core::SerializeXex(TitleHeader(), data);
  // Into fresh memory, and over memory an earlier image (or anything else) wrote.
  for (const bool used_before : {false, true}) {
    SCOPED_TRACE(used_before ? "over written memory" : "into fresh memory");
    // Built anew on each pass, so the second pass sees only the 0xEE bytes it writes itself.
    zev::core::Memory memory;
    ASSERT_TRUE(memory.valid());
    if (used_before) {
      // Dirties the image's last 0x1000 bytes, far behind the five bytes of data. Fresh pages
      // could read as zero by themselves; here the zeros checked below must come from the load.
      ASSERT_TRUE(memory.Commit(kPPCImageBase + kPPCImageSize - 0x1000, 0x1000));
      std::memset(memory.TranslateVirtual(kPPCImageBase + kPPCImageSize - 0x1000), 0xEE, 0x1000);
    }
    const auto result = zev::core::LoadXex(file, TitleInfo(), memory);
    // An assertion that ends the test, because the reads below need a mapped image.
    ASSERT_EQ(result.status, zev::core::kStatusSuccess) << result.fault;
    EXPECT_EQ(result.header.entry_point, kPPCEntryPoint);
    EXPECT_EQ(result.header.title_id, kPPCTitleId);
    const uint8_t* image = memory.TranslateVirtual(kPPCImageBase);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 5), data);
    EXPECT_EQ(image[5], 0);
    // The first and last bytes of the stretch filled with 0xEE on the second pass.
    EXPECT_EQ(image[kPPCImageSize - 0x1000], 0);
    EXPECT_EQ(image[kPPCImageSize - 1], 0);
  }
}

TEST(XexImage, DamagedFilesFailCleanly) {
  // The 64 bytes of data matter to the cases: an image size patched to 16 is then too small for
  // them.
  const std::vector<uint8_t> good = zev::core::SerializeXex(TitleHeader(), std::vector<uint8_t>(64, 0xAB));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t status;
    const char* fault;  // part of the fault text
  };
  // Edits a fresh copy each time, so damage never carries over from one case to the next.
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  // The edits hit these header offsets: 4 format version, 8 header size, 12 image base, 16 image
  // size, 20 entry point, 28 image offset, 32 image length. In the wrapping case, 0xFFFFFFF0 + 64
  // is 0x30 in 32 bits, an end that would seem to lie inside the file, so the sum must be judged
  // in a wider type.
  const std::vector<Case> cases = {
      {"empty file", {}, zev::core::kStatusFileCorrupt, "shorter than the 36-byte header"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 35),
       zev::core::kStatusFileCorrupt, "shorter than the 36-byte header"},
      {"wrong magic", with([](auto& f) { f[0] = 'M'; f[1] = 'Z'; }), zev::core::kStatusInvalidImageFormat,
       "bad magic 4D 5A"},
      {"unknown format version", with([](auto& f) { PutBE32(f, 4, 2); }), zev::core::kStatusInvalidImageFormat,
       "format version 2"},
      {"image bytes cut short", std::vector<uint8_t>(good.begin(), good.end() - 1),
       zev::core::kStatusFileCorrupt, "lie outside the file"},
      {"header size past the end", with([](auto& f) { PutBE32(f, 8, 0x7FFFFFFF); }),
       zev::core::kStatusFileCorrupt, "header size"},
      {"header size below the minimum", with([](auto& f) { PutBE32(f, 8, 8); }), zev::core::kStatusFileCorrupt,
       "header size 8"},
      {"image offset inside the header", with([](auto& f) { PutBE32(f, 28, 4); }),
       zev::core::kStatusFileCorrupt, "lie outside the file"},
      {"image offset plus length wraps 32 bits", with([](auto& f) { PutBE32(f, 28, 0xFFFFFFF0u); }),
       zev::core::kStatusFileCorrupt, "lie outside the file"},
      {"image length past the end", with([](auto& f) { PutBE32(f, 32, 0xFFFFFFFFu); }),
       zev::core::kStatusFileCorrupt, "lie outside the file"},
      {"more bytes than the image size", with([](auto& f) { PutBE32(f, 16, 16); }),
       zev::core::kStatusFileCorrupt, "exceed the image size"},
      {"image past 4 GB", with([](auto& f) { PutBE32(f, 12, 0xFFFFFF00u); }),
       zev::core::kStatusInvalidImageFormat, "does not fit"},
      {"image at another base", with([](auto& f) { PutBE32(f, 12, 0x82100000u); }),
       zev::core::kStatusConflictingAddresses, "not the image the program was built for"},
      {"entry in the read-only data", with([](auto& f) { PutBE32(f, 20, 0x82020000u); }),
       zev::core::kStatusEntryPointNotFound, "entry 82020000 lies outside the code"},
      {"entry right past the code", with([](auto& f) { PutBE32(f, 20, kPPCCodeBase + kPPCCodeSize); }),
       zev::core::kStatusEntryPointNotFound, "lies outside the code"},
  };
  for (const Case& c : cases) {
    // New for each case, so a page found committed at the image base can only come from this load.
    zev::core::Memory memory;
    // A copy with no slack behind it, so any read past the end would be caught by the sanitizers.
    std::vector<uint8_t> exact(c.file);
    exact.shrink_to_fit();
    const auto result = zev::core::LoadXex(exact, TitleInfo(), memory);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.fault;
    EXPECT_GE(result.status, 0x40000000u) << c.what;
    // Matching part of the text tells apart cases that share a status, such as a short header and
    // a bad image offset.
    EXPECT_NE(result.fault.find(c.fault), std::string::npos) << c.what << ": " << result.fault;
    EXPECT_FALSE(memory.IsCommitted(kPPCImageBase, 1)) << c.what << ": nothing is mapped on failure";
  }
}

}  // namespace
