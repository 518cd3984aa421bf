// Hand-made "AOBJ" images for tests: records as words, texts shared in first-use order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/graph/audio_image.h"
#include "audio/graph/opcode_table.h"

namespace prismora::test {

class ImageBuilder {
 public:
  explicit ImageBuilder(const char* graph_name) { text(graph_name); }

  // The text's offset in the text area (an equal text is shared).
  uint32_t text(const std::string& s) {
    for (size_t i = 0, at = 0; i < texts_.size(); at += texts_[i].size() + 1, ++i) {
      if (texts_[i] == s) return static_cast<uint32_t>(at);
    }
    uint32_t at = 0;
    for (const std::string& t : texts_) at += static_cast<uint32_t>(t.size() + 1);
    texts_.push_back(s);
    return at;
  }
  static uint32_t f(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  }
  // One record: the opcode word, then the words.
  ImageBuilder& op(uint32_t opcode, std::vector<uint32_t> words) {
    program_.push_back(opcode);
    program_.insert(program_.end(), words.begin(), words.end());
    ++records_;
    return *this;
  }
  // A record whose first word is the named text.
  ImageBuilder& named(uint32_t opcode, const std::string& name, std::vector<uint32_t> words = {}) {
    words.insert(words.begin(), text(name));
    return op(opcode, words);
  }
  ImageBuilder& count(uint32_t records) {
    count_override_ = records;
    return *this;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(20 + 4 * program_.size());
    title::store_be32(out.data(), title::kAudioImageMagic);
    title::store_be32(out.data() + 8, static_cast<uint32_t>(out.size()));
    title::store_be32(out.data() + 16, count_override_ ? count_override_ : records_);
    for (size_t i = 0; i < program_.size(); ++i) {
      title::store_be32(out.data() + 20 + 4 * i, program_[i]);
    }
    for (const std::string& t : texts_) {
      out.insert(out.end(), t.begin(), t.end());
      out.push_back(0);
    }
    return out;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<uint32_t> program_;
  uint32_t records_ = 0;
  uint32_t count_override_ = 0;
};

}  // namespace prismora::test
