// The node records in the assembler: every class read back as written, and the faults it
// refuses with the file, the line and the op, whether it finds them itself or its trial build
// of the image does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/aobjc/aobjc.h"

namespace prismora::aobjc {
namespace {

// Runs the assembler on text held in memory and checks the image, the listing and the error
// strings it returns. The first test takes the demo graph from the source tree through text,
// image, listing and image again, where both images must be equal. The second feeds it short
// graphs with one fault each and compares the start of the first error. The demo text is read
// whole; if the file cannot be opened the result is an empty string.
std::string DemoNodes() {
  std::ifstream in(std::filesystem::path(PRISMORA_SOURCE_DIR) / "content/audio/graphs/demo_nodes.txt");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(NodeRecords, EveryNodeClassReadsBackAsWritten) {
  const Result first = Assemble({{"demo_nodes.txt", DemoNodes()}});
  // Indexing the first error is valid here because the message is only evaluated when the check
  // fails, that is, when there is at least one error.
  ASSERT_TRUE(first.errors.empty()) << first.errors[0];
  const Listing listing = Disassemble(first.image, "demo_nodes.aobj");
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  // Fragments the listing must contain word for word, so the field order and number format of the
  // disassembler count as part of the check.
  for (const char* text : {"curve shape x speed exponent 1 point 0=0 point 1=0.5 point 2=1",
                           "choice pick threshold 0 entry 1,1,1,0.5",
                           "listener ear bias 0.5 offset place direction 0,0,1",
                           "script play program push_op speed; push_const 1; compare;",
                           "accumulate clock start 0 rate 1 trigger 2 target hits"}) {
    EXPECT_NE(listing.text.find(text), std::string::npos) << text;
  }
  // The listing itself is the source this time, so it must be complete, valid input and not just
  // readable text.
  const Result second = Assemble({{"listing.txt", listing.text}});
  ASSERT_TRUE(second.errors.empty()) << second.errors[0];
  // Byte equality also covers fields that none of the fragments above mention.
  EXPECT_EQ(second.image, first.image);
}

TEST(NodeRecords, FaultsNameTheLineAndTheOp) {
  struct Case {
    const char* what;
    const char* line;  // after "graph g" and "control k default 0"
    // The expected start of the first error; any text after it is not compared.
    const char* error;
  };
  const Case cases[] = {
      {"an unknown label", "script s program jump nowhere",
       "g.txt:3: op 's' (script): program: unknown label 'nowhere'"},
      {"an unknown instruction", "script s program leap 3",
       "g.txt:3: op 's' (script): program: unknown instruction 'leap'"},
      {"an operand too many", "script s program stop 1",
       "g.txt:3: op 's' (script): program: 'stop' takes 0 operands, not 1"},
      {"a constant where an op is read", "fraction f x 2.5",
       "g.txt:3: op 'f' (fraction): x: wants an op, not the constant '2.5'"},
      {"a curve point without its key", "curve c x k exponent 1 point 3 point 4",
       "g.txt:3: op 'c' (curve): point: '3' is not KEY=VALUE"},
      {"a choice entry short of a field", "choice p threshold 0 entry 1,1,1 entry 2,1,1,1",
       "g.txt:3: op 'p' (choice): entry: '1,1,1' is not VALUE,WEIGHT,SCALE,INCREMENT"},
      {"keys not increasing (the op's own check)", "curve c x k exponent 1 point 1=0 point 1=1",
       "g.txt:3: curve c: breakpoint keys not increasing"},
      {"a store to an op without set value",
       "script s program push_const 1; pop_to_op t; stop\nsum t input k input k",
       "g.txt:3: script s: word 2: store to an op without set value"},
      {"a pop past the stack", "script s program pop; stop",
       "g.txt:3: script s: word 0: stack below 0"},
      {"a vector input naming a control", "closest n a k b k c k",
       "g.txt:3: closest n: vector input names no vector op"},
      {"a choice of one entry", "choice p threshold 0 entry 1,1,1,1",
       "g.txt:3: choice p: entry count outside 2..24"},
  };
  for (const Case& c : cases) {
    const Result result =
        Assemble({{"g.txt", std::string("graph g\ncontrol k default 0\n") + c.line + "\n"}});
    ASSERT_FALSE(result.errors.empty()) << c.what;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(result.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << result.errors[0];
    // A failed assembly must not hand back a partial image.
    EXPECT_TRUE(result.image.empty()) << c.what;
  }
}

}  // namespace
}  // namespace prismora::aobjc
