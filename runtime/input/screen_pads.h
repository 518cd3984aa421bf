// The system screens' pads: the shell hands each screen this input system's operations for them.
#pragma once

#include "runtime/ui/system_screen_dialog.h"

namespace zev::input {

class InputSystem;

// The screens' reading, giving up and handing on of the pads through `input` (none: no pad
// driving). The input system outlives the screens.
ui::ScreenPads ScreenPadsOf(InputSystem* input);

}  // namespace zev::input
