// A labelled stand-in for a page that is not built yet: a transient page (page 0) titled with the
// page's own string, with the back handler the real page would have. The caller then adds the
// items the real opener would add, so every route of the page graph can be walked.
#pragma once

#include <cstdint>

#include "frontend/menu/menu_state.h"

namespace title {

void placeholder_page_open(int32_t title_string_id, MenuHandler back_handler);

}  // namespace title
