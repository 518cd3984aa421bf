// Where the join page puts things (layout units, 640 x 360, y downwards): the player panels at
// the top, the two blocks of mode cells in the middle, the layout and pairs cells under them and
// the menu's hint band at the foot. The cells and the page's frames read the same values.
#pragma once

namespace title {

// Mode cells: x = column x JOIN_MODE_PITCH_X (+ JOIN_BLOCK_GAP for columns 3..5) + JOIN_MODE_X0,
// y = row x JOIN_MODE_PITCH_Y + JOIN_MODE_Y0. The block gap is also the mode names' text scale
// and the space between two teams in a cell's player list.
inline constexpr float JOIN_MODE_X0 = 20.0f;
inline constexpr float JOIN_MODE_PITCH_X = 99.0f;
inline constexpr float JOIN_BLOCK_GAP = 10.0f;
inline constexpr float JOIN_MODE_Y0 = 122.0f;
inline constexpr float JOIN_MODE_PITCH_Y = 52.0f;
inline constexpr float JOIN_MODE_W = 94.0f;
inline constexpr float JOIN_MODE_H = 48.0f;
// The third row: four layout cells under the competitive block, two pairs cells under the
// co-operative block.
inline constexpr float JOIN_LAYOUT_PITCH_X = 74.0f;
inline constexpr float JOIN_LAYOUT_W = 70.0f;
inline constexpr float JOIN_PAIRS_X0 = 327.0f;
inline constexpr float JOIN_PAIRS_PITCH_X = 148.0f;
inline constexpr float JOIN_PAIRS_W = 144.0f;
inline constexpr float JOIN_ROW3_Y = 252.0f;
inline constexpr float JOIN_ROW3_H = 44.0f;

}  // namespace title
