/*
 * Fills and looks up the front end's colours; lookups return pointers into the shared table, so
 * later writes show through them.
 */
#include "render/frame/colour_block.h"

namespace title {

FrontendColourTable frontend_colour_block;

void frontend_state_init(FrontendColourTable* table) {
  for (Vec4& entry : table->entries) entry = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

const Vec4* frontend_colour(int32_t k) {
  if (k < 0 || k >= kFrontendColourCount) k = 0;
  return &frontend_colour_block.entries[k];
}

}  // namespace title
