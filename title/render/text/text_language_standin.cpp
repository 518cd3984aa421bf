// Stand-ins for what the text renderer asks of the front end: delete each when the front end
// defines it.
#include "render/text/text_language.h"

namespace title {

uint32_t strings_current_language() { return 1; }

const char* strings_get(uint32_t id) {
  (void)id;
  return "";
}

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

}  // namespace title
