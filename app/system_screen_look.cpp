#include "app/system_screen_look.h"

#include <functional>
#include <string_view>
#include <vector>

#include "app/shell_log.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/pages/leaderboard_pages.h"
#include "render/text/glyph_codes.h"
#include "render/text/stroke_text.h"
#include "runtime/base/bounded_read.h"
#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "strings/fixed_texts.h"
#include "strings/string_ids.h"
#include "strings/string_slots.h"
#include "strings/strings_file.h"

namespace zev {

namespace {

namespace SystemStringId = title::SystemStringId;

// Achievement n's name and description, in the order the screen lists them.
struct AchievementIds {
  uint32_t id;
  int32_t name;
  int32_t description;
};
constexpr AchievementIds kAchievements[] = {
    {1, SystemStringId::kAchievementOpenHouse, SystemStringId::kAchievementOpenHouseText},
    {2, SystemStringId::kAchievementShardHoarder, SystemStringId::kAchievementShardHoarderText},
    {3, SystemStringId::kAchievementMillionaire, SystemStringId::kAchievementMillionaireText},
    {4, SystemStringId::kAchievementEmptyHands, SystemStringId::kAchievementEmptyHandsText},
    {5, SystemStringId::kAchievementChainReaction, SystemStringId::kAchievementChainReactionText},
    {6, SystemStringId::kAchievementHoldTheLine, SystemStringId::kAchievementHoldTheLineText},
    {7, SystemStringId::kAchievementPeacekeeper, SystemStringId::kAchievementPeacekeeperText},
    {8, SystemStringId::kAchievementShardRunner, SystemStringId::kAchievementShardRunnerText},
    {9, SystemStringId::kAchievementEdgeRunner, SystemStringId::kAchievementEdgeRunnerText},
    {10, SystemStringId::kAchievementEdgeMaster, SystemStringId::kAchievementEdgeMasterText},
    {11, SystemStringId::kAchievementGauntletRun, SystemStringId::kAchievementGauntletRunText},
    {12, SystemStringId::kAchievementPerfectPattern,
     SystemStringId::kAchievementPerfectPatternText},
};

// The string file's largest accepted size: far above what five languages of texts take.
constexpr uint64_t kStringFileMaxBytes = 16u << 20;

// The title's own layout of its stroke font.
class TitleStrokeFont final : public ui::StrokeFont {
 public:
  // The font's tables are filled here; the title fills them again with the same records.
  TitleStrokeFont() { title::text_init(); }

  float Layout(std::string_view codes,
               const std::function<void(const ui::StrokeSegment&)>& emit) const override {
    const std::string text(codes);
    return title::text_layout_strokes(
        text.c_str(), 0.0f, 0.0f, 1.0f, 1.0f,
        [](void* context, float x0, float y0, float x1, float y1, bool core_only) {
          (*static_cast<const std::function<void(const ui::StrokeSegment&)>*>(context))(
              {x0, y0, x1, y1, core_only});
        },
        const_cast<std::function<void(const ui::StrokeSegment&)>*>(&emit));
  }
};

// One section of the string file, kept for the look's lookups (read-only once loaded).
struct LoadedStrings {
  std::string bytes;
  title::XtloStringTable table;
  bool loaded = false;

  // The text of id in the font's 8-bit codes; empty when the section has none.
  std::string ById(uint32_t id) const {
    if (!loaded) return {};
    const uint8_t* text = title::strings_table_find_by_id(table, id);
    std::string out;
    for (size_t i = 0; title::xtlo_text_unit(text, i) != 0; ++i) {
      out += static_cast<char>(title::strings_narrow_unit(title::xtlo_text_unit(text, i)));
    }
    return out;
  }
  // The translation of an English text (the file's key); empty when the file has none.
  std::string ByEnglish(std::string_view english) const {
    if (!loaded) return {};
    const uint32_t id = title::strings_table_find_by_name(table, std::string(english).c_str());
    return id == 0 ? std::string() : ById(id);
  }
};

ImVec4 ImColour(int32_t k) {
  const title::Vec4 c = title::frontend_colour_default(k);
  return ImVec4(c.x, c.y, c.z, c.w);
}

}  // namespace

TitleSystemScreens LoadTitleSystemScreens(const std::filesystem::path& game_data_root,
                                          uint32_t language) {
  auto strings = std::make_shared<LoadedStrings>();
  const std::filesystem::path path =
      game_data_root / (std::string(title::STRINGS_FILE_TAG) + ".xtlo");
  const char* section = title::strings_section_name(title::strings_language_for_console(language));
  BoundedRead read = ReadBoundedFile(path, kStringFileMaxBytes);
  std::string why = read.why;
  if (read.ok) {
    strings->bytes = std::move(read.bytes);
    title::XtloMemorySource source(reinterpret_cast<const uint8_t*>(strings->bytes.data()),
                                   strings->bytes.size());
    strings->loaded = title::strings_table_load(strings->table, source, section);
    if (!strings->loaded) why = strings->table.failure;
  }
  // No string file at all is a missing or unbuilt data folder, which the start-up reports in its
  // own plain line; a file that is there but unreadable is worth the warning.
  std::error_code ec;
  if (!strings->loaded && !std::filesystem::exists(path, ec)) {
    CORE_INFO("System screens: no string file '{}'; they speak English",
              text::Quote(path_to_utf8(path)));
  } else if (!strings->loaded) {
    CORE_WARN("System screens: string file '{}', section '{}': {}; they speak English",
              text::Quote(path_to_utf8(path)), section, why);
  }

  auto look = std::make_shared<ui::SystemScreenLook>();
  look->font = std::make_shared<TitleStrokeFont>();
  look->glyphs = {static_cast<char>(title::kGlyphButtonA), static_cast<char>(title::kGlyphButtonB),
                  static_cast<char>(title::kGlyphButtonX), static_cast<char>(title::kGlyphButtonY)};
  look->translate = [strings](std::string_view english) { return strings->ByEnglish(english); };
  for (uint32_t id : title::kBoardNameIds) look->board_names.push_back(strings->ById(id));
  for (const AchievementIds& a : kAchievements) {
    look->achievements.push_back({a.id, strings->ById(a.name), strings->ById(a.description)});
  }
  // The title's own grouping, on the thread that presents, which is the title's drawing thread.
  look->number = [language](int64_t value) {
    return std::string(title::number_to_text_grouped_in(value, title::strings_language_for_console(language)));
  };
  if (std::string format = strings->ById(SystemStringId::kSystemDateFormat); !format.empty()) {
    look->date_format = std::move(format);
  }
  look->panel = ImColour(title::kColourPanel);
  look->selected = ImColour(title::kColourSelected);
  look->text = ImColour(title::kColourText);
  look->highlight = ImColour(title::kColourHighlight);
  look->dim = ImColour(title::kColourDim);

  TitleSystemScreens screens;
  screens.default_profile_name = strings->ById(title::StringId::kDefaultPlayerName);
  screens.look = std::move(look);
  return screens;
}

}  // namespace zev
