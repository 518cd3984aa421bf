// The console's system settings that a title asks for: its language and its game region.
#pragma once

#include <cstdint>

namespace zev::kernel {

// Console language codes.
inline constexpr uint32_t kLanguageEnglish = 1;
inline constexpr uint32_t kLanguageJapanese = 2;
inline constexpr uint32_t kLanguageGerman = 3;
inline constexpr uint32_t kLanguageFrench = 4;
inline constexpr uint32_t kLanguageSpanish = 5;
inline constexpr uint32_t kLanguageItalian = 6;

// The language from the flag `language`: "en", "de", "fr", "es" or "it", or a console code
// written as a number (for tests of codes no player can pick). Empty: from the locale
// (LC_ALL, LC_MESSAGES, LANG), English when it names none of the five. Any other text logs one
// warning and gives English.
uint32_t XGetLanguage();

// The game region word from the flag `game_region`; the region group is bits 8 to 15.
uint32_t XGetGameRegion();

}  // namespace zev::kernel
