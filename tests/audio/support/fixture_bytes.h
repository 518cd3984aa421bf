// The smallest image of the interface ops, made by hand byte by byte (73 bytes): a control
// "volume" (default 1.0), an event counter "hits" and a cue "hit" aimed at it.
#pragma once

#include <cstdint>
#include <vector>

namespace prismora::test {

inline std::vector<uint8_t> InterfaceFixtureBytes() {
  return {
      'A', 'O', 'B', 'J', 0, 0, 0, 0, 0, 0, 0, 52, 0, 0, 0, 0, 0, 0, 0, 3,  // header
      0, 0, 0, 0, 0, 0, 0, 5, 0x3F, 0x80, 0, 0,                             // control
      0, 0, 0, 3, 0, 0, 0, 12,                                              // counter
      0, 0, 0, 2, 0, 0, 0, 17, 0, 0, 0, 1,                                  // cue
      't', 'e', 's', 't', 0, 'v', 'o', 'l', 'u', 'm', 'e', 0, 'h', 'i', 't', 's', 0,
      'h', 'i', 't', 0};
}

}  // namespace prismora::test
