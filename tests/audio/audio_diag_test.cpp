/*
 * Checks the audio diagnostics at their edges: an assertion that holds or fails, a print longer
 * than its buffer, a fatal print and the alignment padding. AudioPrintCapture has to exist before
 * the calls, since it installs the hooks that collect the text; the fatal print goes to the log
 * instead.
 */
#include "audio/base/audio_diag.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/audio/audio_hooks.h"
#include "tests/support/log_capture.h"

namespace title {
namespace {

TEST(AudioDiag, AssertionHandsTheMessageUnchangedOnlyWhenItFails) {
  prismora::test::AudioPrintCapture prints;
  AUDIO_ASSERT(true, "never");
  EXPECT_EQ(prints.errors().size(), 0u);
  // A null message is counted apart from the texts, so errors() holds just one entry after the
  // next failure.
  AUDIO_ASSERT(false, nullptr);
  EXPECT_EQ(prints.null_errors(), 1);
  AUDIO_ASSERT(1 + 1 == 3, "sum");
  ASSERT_EQ(prints.errors().size(), 1u);
  EXPECT_EQ(prints.errors()[0], "sum");
}

TEST(AudioDiag, PrintsCutFileTextToTheBufferAndMarkTheCut) {
  prismora::test::AudioPrintCapture prints;
  const std::string name(5000, 'x');
  audio_debug_printf("cannot read %s", name.c_str());
  ASSERT_EQ(prints.debug().size(), 1u);
  const std::string text = prints.debug()[0];
  EXPECT_EQ(text.size(), static_cast<size_t>(kAudioPrintBufferBytes - 1));
  EXPECT_EQ(text.substr(text.size() - 4), std::string(kAudioTruncationMark) + "\n");

  audio_error_printf("short %d", 5);
  ASSERT_EQ(prints.errors().size(), 1u);
  EXPECT_EQ(prints.errors()[0], "short 5\n");
}

TEST(AudioDiag, FatalPrintIsLoggedWithItsSiteAndReturnsWithoutADebugger) {
  prismora::test::AudioPrintCapture prints;
  prismora::test::ScopedLogCapture log;
  AUDIO_FATAL("handle 0x%x does not resolve", 0x401u);
  EXPECT_EQ(prints.debug().size() + prints.errors().size(), 0u) << "hooks are not asked";
  EXPECT_EQ(log.Matching({"audio_diag_test.cpp", "handle 0x401 does not resolve"}).size(), 1u)
      << log.All();
}

TEST(AudioDiag, AlignPaddingTable) {
  struct Case {
    uint32_t alignment, value, padding;
  };
  // Padding lifts the value to the next multiple: 20 needs 12 to reach 32. Alignments 0 and 1 both
  // ask for none.
  for (const Case& c : {Case{16, 20, 12}, Case{16, 32, 0}, Case{1, 77, 0}, Case{0, 77, 0},
                        Case{128, 1, 127}}) {
    EXPECT_EQ(audio_align_padding(c.alignment, c.value), c.padding)
        << c.alignment << ", " << c.value;
  }
}

}  // namespace
}  // namespace title
