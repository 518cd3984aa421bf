// Every sample a bank plays is an entry of the sample set it names, and a mono source plays a
// mono entry, a stereo source a stereo one: a name that misses would leave its cue silent with
// nothing but a log line.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/audio_banks/bank_content.h"
#include "tools/samplec/samplec.h"

namespace prismora::test {
namespace {

TEST(BankSamples, EverySampleABankPlaysIsInItsSet) {
  ASSERT_EQ(BankContent::Get().error(), "");
  std::map<std::string, std::map<std::string, uint32_t>> entries;  // set -> entry -> channels
  for (const std::string& file : BankContent::Get().set_sources()) {
    std::vector<samplec::SetSource> sets;
    std::string error;
    ASSERT_TRUE(samplec::ParseSetFile(file, &sets, &error)) << error;
    for (const samplec::SetSource& set : sets) {
      for (const samplec::EntrySource& entry : set.entries) {
        // The compiler's own reading of the channels, without rendering minutes of sound.
        uint32_t channels = 0;
        ASSERT_TRUE(samplec::EntryChannels(entry, &channels, &error)) << error;
        entries[set.name][entry.name] = channels;
      }
    }
  }
  // "OPCODE OP set NAME entry A" of the one-voice and many-voice sources; "entry A,B,C" of a
  // sample set. The stereo classes' opcodes end in 2.
  const std::regex source(R"((\w+)\s+\w+\s+set\s+(\w+)\s+entry\s+([\w,]+))");
  int references = 0;
  for (const BankImage& bank : BankContent::Get().banks()) {
    const std::string& text = bank.source_text;
    for (std::sregex_iterator m(text.begin(), text.end(), source), end; m != end; ++m) {
      const std::string opcode = (*m)[1];
      const std::string set = (*m)[2];
      std::string list = (*m)[3];
      const uint32_t channels = opcode.back() == '2' ? 2u : 1u;
      ASSERT_TRUE(entries.count(set)) << bank.stem << ": no sample set " << set;
      for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        EXPECT_TRUE(entries[set].count(name)) << bank.stem << ": " << set << " has no " << name;
        if (entries[set].count(name)) {
          EXPECT_EQ(entries[set][name], channels)
              << bank.stem << ": " << opcode << " plays " << set << " " << name;
        }
        ++references;
        start = comma + 1;
      }
    }
  }
  EXPECT_GT(references, 100);  // the scan saw the banks' sources
}

}  // namespace
}  // namespace prismora::test
