// Big-endian words, as the console's file formats store them: the one reader and writer the
// runtime, the title and the tools share. It lives among the console headers because that is the
// one place both trees may include; it needs no library.
#pragma once

#include <bit>
#include <cstdint>

namespace zev {

constexpr uint16_t load_be16(const uint8_t* p) {
  return static_cast<uint16_t>((uint32_t{p[0]} << 8) | p[1]);
}
constexpr uint32_t load_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
constexpr uint64_t load_be64(const uint8_t* p) {
  return (uint64_t{load_be32(p)} << 32) | load_be32(p + 4);
}
inline float load_be_float(const uint8_t* p) { return std::bit_cast<float>(load_be32(p)); }

constexpr void store_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
constexpr void store_be32(uint8_t* p, uint32_t v) {
  store_be16(p, static_cast<uint16_t>(v >> 16));
  store_be16(p + 2, static_cast<uint16_t>(v));
}
constexpr void store_be64(uint8_t* p, uint64_t v) {
  store_be32(p, static_cast<uint32_t>(v >> 32));
  store_be32(p + 4, static_cast<uint32_t>(v));
}

// Appends a word to a growing byte buffer (a std::vector<uint8_t> or any container with
// insert(end, first, last)), as the tools write their files.
template <typename Bytes>
void append_be16(Bytes& out, uint16_t v) {
  uint8_t word[2];
  store_be16(word, v);
  out.insert(out.end(), word, word + 2);
}
template <typename Bytes>
void append_be32(Bytes& out, uint32_t v) {
  uint8_t word[4];
  store_be32(word, v);
  out.insert(out.end(), word, word + 4);
}

}  // namespace zev
