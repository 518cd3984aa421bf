// The look of the system screens (sign-in, achievements, gamer card) for this title: its stroke
// font, its front end's colours, and the words, board names and achievements from its language
// string file. The shell hands it to the runtime's screens, so the runtime never includes the
// title and the screens still look and speak like the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/ui/system_screen_look.h"

namespace zev {

struct TitleSystemScreens {
  std::shared_ptr<const ui::SystemScreenLook> look;
  // The language's name for a profile made when there is none ("Player" in English).
  std::string default_profile_name;
};

// Reads the string file in game_data_root in the language of console code `language`. A file
// that cannot be read or fails a check is logged once and leaves the English texts.
TitleSystemScreens LoadTitleSystemScreens(const std::filesystem::path& game_data_root,
                                          uint32_t language);

}  // namespace zev
