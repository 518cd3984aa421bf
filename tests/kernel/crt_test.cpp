#include "runtime/kernel/crt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace zev::kernel::crt {
namespace {

// Draws on the calling thread, so the numbers depend on that thread's seed and on how many it has
// already drawn.
std::vector<int> Draws(int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(rand());
  return out;
}

TEST(Rand, GivesTheConsoleSequenceFromSeedOnePerThread) {
  // The console C runtime's first draws with the default seed.
  const std::vector<int> expected{41, 18467, 6334, 26500, 19169};
  // A new thread has neither seeded nor drawn, so it shows the default seed. The test thread may
  // have done both, and has to call srand(1) to get the same five numbers.
  std::vector<int> fresh_thread;
  std::thread([&] { fresh_thread = Draws(5); }).join();
  EXPECT_EQ(fresh_thread, expected);
  srand(1);
  EXPECT_EQ(Draws(5), expected);
  srand(12345);
  for (int v : Draws(1000)) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
  }
}

std::string Format(size_t size, size_t count, const char* text) {
  // The four extra '#' lie past the size the call is told. A missing terminator would let c_str()
  // run into them: "abcd" into size 4 must give "abc", not "abcd####".
  std::string buffer(size + 4, '#');
  const int result = _snprintf_s(buffer.data(), size, count, "%s", text);
  return std::to_string(result) + ":" + std::string(buffer.c_str());
}

TEST(TruncatingPrint, AlwaysTerminatesAndReportsACut) {
  struct Case {
    const char* what;
    size_t size, count;
    const char* text;
    const char* expected;  // result:buffer
  } cases[] = {
      {"fits", 8, kTruncate, "abc", "3:abc"},
      {"exactly fills", 4, kTruncate, "abc", "3:abc"},
      {"one too long", 4, kTruncate, "abcd", "-1:abc"},
      {"much too long", 4, kTruncate, "abcdefghij", "-1:abc"},
      {"count cuts first", 8, 2, "abcdef", "-1:ab"},
      {"count at the text's length", 8, 3, "abc", "3:abc"},
      {"count above the buffer", 4, 100, "abcdef", "-1:abc"},
      {"one-byte buffer", 1, kTruncate, "abc", "-1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Format(c.size, c.count, c.text), c.expected);
  }
  EXPECT_EQ(_snprintf_s(nullptr, 0, kTruncate, "x"), -1);
}

int VFormat(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = _vsnprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

TEST(TruncatingPrint, SixHundredCharactersInto512BytesKeep511) {
  const std::string text(600, 'x');
  char buffer[512];
  // 600 characters don't fit, so the result is -1, yet the last of the 512 bytes still goes to the
  // terminator. Without it, the std::string built below would read past the array.
  EXPECT_EQ(VFormat(buffer, sizeof(buffer), "%s", text.c_str()), -1);
  EXPECT_EQ(std::string(buffer), std::string(511, 'x'));
}

TEST(ToInt32Saturating, TruncatesTowardZeroAndSaturates) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {2147483646.5, 2147483646},
      {2147483647.0, kMax},
      {2147483648.0, kMax},
      {1e300, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-2147483648.0, kMin},
      {-2147483649.0, kMin},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToInt32Saturating(c.value), c.expected);
  }
}

TEST(ToInt64Saturating, TruncatesTowardZeroAndSaturates) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    double value;
    int64_t expected;
  } cases[] = {
      {-2.5, -2},
      {1e18, 1000000000000000000},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-9223372036854775808.0, kMin},
      {-1e300, kMin},
      {std::nan(""), kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToInt64Saturating(c.value), c.expected);
  }
}

// A denormal product is flushed to zero on the thread that asked for it, and only there.
TEST(ControlFp, DenormalFlushAppliesToTheCallingThreadOnly) {
  // Volatile makes the multiplication happen at run time, under the thread's current mode, instead
  // of being folded by the compiler.
  volatile float tiny = 1e-39f;  // below the smallest normal float
  volatile float one = 1.0f;
  bool flushed_here = false;
  uint32_t word = 0;
  std::thread worker([&] {
    word = _controlfp(kDnFlush, kMcwDn);
    flushed_here = tiny * one == 0.0f;
    _controlfp(kDnSave, kMcwDn);
  });
  // The join comes before word and flushed_here are read, since both are plain variables written
  // by the worker.
  worker.join();
  EXPECT_EQ(word, kDnFlush);
#if defined(__x86_64__)
  EXPECT_TRUE(flushed_here);
#endif
  EXPECT_NE(tiny * one, 0.0f) << "the test thread keeps its denormals";
}

TEST(CommandLine, StartsWithTheProgram) {
  const std::vector<std::string>& args = CommandLineArguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("test_kernel"), std::string::npos) << args[0];
}

}  // namespace
}  // namespace zev::kernel::crt
