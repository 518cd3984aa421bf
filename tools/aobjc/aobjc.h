// The op program assembler: sound programs written as text, one op per line, become "AOBJ"
// images; and back. The opcode table of the graph core frames and checks every record, so an
// image that assembles also loads.
//
//   graph bank_a                  # the graph's name, first
//   control volume default 1.0    # opcode name, op name, then field keyword and value pairs
//   cue     hit   target hits     # op references by name (or index); '-' for none
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prismora::aobjc {

struct Source {
  std::string file;  // for messages
  std::string text;
};

struct Result {
  std::vector<uint8_t> image;
  std::vector<std::string> errors;  // "file:line: message"; the image is empty when any
};

// Assembles the sources as one program (the graph line in the first).
Result Assemble(const std::vector<Source>& sources);
// The text form of an image; errors when the image does not validate.
struct Listing {
  std::string text;
  std::string error;
};
Listing Disassemble(const std::vector<uint8_t>& image, const std::string& file);

}  // namespace prismora::aobjc
