#include "runtime/ui/message_box.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "runtime/logging/logging.h"
#include "runtime/ui/ui_log.h"

namespace zev {
namespace {

const char* BoxTitle(SimpleMessageBoxType type) {
  switch (type) {
    case SimpleMessageBoxType::kWarning:
      return "Warning";
    case SimpleMessageBoxType::kError:
      return "Error";
    default:
      return "Information";
  }
}

}  // namespace

bool IsHeadless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver) return false;
  const std::string name(driver);
  return name == "offscreen" || name == "dummy";
}

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  switch (type) {
    case SimpleMessageBoxType::kHelp:
      ZEV_LOG_INFO(ui::UiLogCategory(), "Message box: {}", text);
      break;
    case SimpleMessageBoxType::kWarning:
      ZEV_LOG_WARN(ui::UiLogCategory(), "Message box: {}", text);
      break;
    case SimpleMessageBoxType::kError:
      ZEV_LOG_ERROR(ui::UiLogCategory(), "Message box: {}", text);
      break;
  }
  ShowSimpleMessageBoxUnlogged(type, text);
}

void ShowSimpleMessageBoxUnlogged(SimpleMessageBoxType type, std::string_view text) {
  uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
  if (type == SimpleMessageBoxType::kWarning) flags = SDL_MESSAGEBOX_WARNING;
  if (type == SimpleMessageBoxType::kError) flags = SDL_MESSAGEBOX_ERROR;
  if (IsHeadless()) return;
  const std::string message(text);
  if (SDL_ShowSimpleMessageBox(flags, BoxTitle(type), message.c_str(), nullptr) != 0) {
    ZEV_LOG_WARN(ui::UiLogCategory(), "Could not show the message box: {}", SDL_GetError());
  }
}

}  // namespace zev
