/*
 * Answers which language and region the title sees. The region is the flag's value as given. The
 * language comes from the flag, as a tag or a number, or from the locale variables when the flag
 * is empty; text that fits neither gives English.
 */
#include "runtime/kernel/system_settings.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/base/quoted_text.h"
#include "runtime/base/text_values.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"

ZEV_DEFINE_string(language, "",
                  "Language of the game's texts: en, de, fr, es or it (empty: from the locale).",
                  "General");
// Region group 1 in bits 8..15: a region without the demonstration notice of group 0.
ZEV_DEFINE_uint32(game_region, 0x000001FF,
                  "The console's game region word; bits 8 to 15 are the region group.", "Testing");

namespace zev::kernel {

namespace {

struct LanguageName {
  std::string_view tag;
  uint32_t code;
};
constexpr LanguageName kLanguageNames[] = {{"en", kLanguageEnglish},
                                           {"de", kLanguageGerman},
                                           {"fr", kLanguageFrench},
                                           {"es", kLanguageSpanish},
                                           {"it", kLanguageItalian}};

// The code of a two-letter tag at the start of text ("de_DE.UTF-8" -> German), or 0.
uint32_t CodeOfTag(std::string_view text) {
  // The character after the tag must end it, so "de" and "de-AT" match but "deu" does not. Text
  // shorter than two characters equals no tag, so text[2] is never read out of range.
  for (const LanguageName& name : kLanguageNames) {
    if (text.substr(0, 2) == name.tag && (text.size() == 2 || text[2] == '_' || text[2] == '.' ||
                                          text[2] == '-' || text[2] == '@')) {
      return name.code;
    }
  }
  return 0;
}

uint32_t LanguageOfLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. LC_ALL=ja_JP with LANG=de_DE gives English, since LANG is
    // not reached.
    if (value == nullptr || value[0] == '\0') continue;
    // The first variable that is set decides, as for the C library's own choice.
    const uint32_t code = CodeOfTag(value);
    return code != 0 ? code : kLanguageEnglish;
  }
  return kLanguageEnglish;
}

}  // namespace

uint32_t XGetLanguage() {
  const std::string& flag = cvars::language;
  if (flag.empty()) return LanguageOfLocale();
  // Only a bare tag is accepted here: "de_DE" is refused although a locale may say it. Two digits
  // such as "12" match no tag and go on to the number, which is returned without a range check.
  if (flag.size() == 2) {
    if (const uint32_t code = CodeOfTag(flag)) return code;
  }
  if (const auto number = text::ParseNumber<uint32_t>(flag)) return *number;
  static bool warned = false;
  if (!warned) {
    warned = true;
    ZEV_LOG_WARN(KernelLogCategory(), "Flag --language: '{}' is none of en, de, fr, es, it: English",
                 text::Quote(flag));
  }
  return kLanguageEnglish;
}

uint32_t XGetGameRegion() { return cvars::game_region; }

}  // namespace zev::kernel
