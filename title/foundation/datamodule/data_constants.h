// Constants shared by the data-module loader and the content compiler. Both sides include this
// file, so an image written by the compiler always matches what the program expects.
#pragma once

#include <cstdint>
#include <string_view>

namespace title {

// Slots of the title's handle pool: every symbol of every linked image takes one, for good.
inline constexpr std::uint32_t kModulePoolCapacity = 200;

// Descrambler of format 2 images (names blob and string areas). Any pair works as long as the
// program and the compiler agree; these are ours.
inline constexpr std::uint8_t kDescrambleStart = 0x5B;
inline constexpr std::uint8_t kDescrambleMix = 0xA7;

// Shown for strings the image does not give and for unnamed members in diagnostics.
inline constexpr const char* kDefaultString = "";

// Scale (cap factor) a shape gets before the image's values are converted into it.
inline constexpr float kDefaultShapeScale = 1.0f;

// First word of a Vec3 before the image's values are converted into it.
inline constexpr std::uint32_t kRecordWordC = 0;

// The title's data file and the largest file the start-up load accepts (refused before it is
// read, so a wrong file cannot make the program allocate without bound).
inline constexpr const char* kDataModulePath = "game:\\data.flsk";
inline constexpr const char* kDataModuleFileName = "data.flsk";
inline constexpr std::uint32_t kDataModuleSizeLimit = 16u << 20;

// Export names the player looks up: its own shape, the four look shapes (by look index) and the
// four look records (by look - 1). Every player shape carries outline 0 (the ship) and outline 1
// (the shield ring); the compiler checks it.
inline constexpr const char* kPlayerShapeName = "Player";
inline constexpr const char* kPlayerLookShapeNames[4] = {"PlayerShip1", "PlayerShip2", "PlayerShip3",
                                                         "PlayerShip4"};
inline constexpr const char* kPlayerLookRecordNames[4] = {"PlayerLook1", "PlayerLook2", "PlayerLook3",
                                                          "PlayerLook4"};

// Symbol keys: FNV-1a over the symbol's name. 0 is not a valid key (the format requires the
// first key above 0), so a name hashing to 0 takes 1; the compiler reports real collisions.
constexpr std::uint32_t SymbolKey(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h == 0 ? 1u : h;
}

}  // namespace title
