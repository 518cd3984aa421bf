// The six help pages drawn without a data module (so every shape shows its name or the fallback
// text): their frame and title, the diagram's hidden functions, the column of samples, headings
// and paragraphs, and the first page's spacing by language. Texts are read through the text
// observer, panels through the panel observer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/session.h"
#include "frontend/menu/frontend_colours.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/ui_panels.h"
#include "frontend/pages/help_pages.h"
#include "frontend/pages/sample_objects.h"
#include "online/settings_record.h"
#include "render/text/stroke_text.h"
#include "strings/fixed_texts.h"
#include "strings/string_slots.h"
#include "tests/frontend/frontend_draw_test.h"

namespace help_pages_draw_test {

using namespace title;

struct Text {
  std::string text;
  float x, y;
};
std::vector<Text> texts;
void RecordText(const TextDrawCall& call) { texts.push_back({call.text, call.x, call.y}); }

struct Panel {
  float x0, y0, x1, y1;
  uint32_t flags;
};
std::vector<Panel> panels;
void RecordPanel(float x0, float y0, float x1, float y1, const Vec4*, uint32_t flags) {
  panels.push_back({x0, y0, x1, y1, flags});
}

class HelpPagesDraw : public prismora::test::frontend::FrontendDrawTest {
 protected:
  void SetUp() override {
    FrontendDrawTest::SetUp();
    Language(1);
    settings_reset(0);
    session_clear_current_user();
    menu_state = MenuState{};
    menu_state.layout_y = 290.0f;
    text_set_draw_observer(RecordText);
    ui_set_panel_observer(RecordPanel);
  }
  void TearDown() override {
    text_set_draw_observer(nullptr);
    ui_set_panel_observer(nullptr);
    strings_reset_for_test(1);
    FrontendDrawTest::TearDown();
  }
  // Short one-line texts for every string the pages show, in the given language.
  static void Language(uint32_t language) {
    strings_reset_for_test(language);
    for (int32_t id = 28; id <= 33; ++id) Set(id, "TITLE " + std::to_string(id));
    for (int32_t id = 69; id <= 97; ++id) Set(id, "T" + std::to_string(id));
    Set(98, "SAMPLES");
    Set(99, "RULES");
    Set(38, "NONE");
    Set(12, "STEER");
  }
  static void Set(int32_t id, const std::string& text) {
    std::snprintf(string_slots.slots[id].text, kStringSlotSize, "%s", text.c_str());
  }
  static void Draw(int32_t kind) {
    texts.clear();
    panels.clear();
    help_page_draw_of_kind(kind)();
  }
  static const Text* Find(const std::string& text, int nth = 0) {
    for (const Text& t : texts) {
      if (t.text == text && nth-- == 0) return &t;
    }
    return nullptr;
  }
  static int Count(const std::string& text) {
    return int(std::count_if(texts.begin(), texts.end(), [&](const Text& t) { return t.text == text; }));
  }
  static float YOf(const std::string& text) {
    const Text* t = Find(text);
    EXPECT_NE(t, nullptr) << text;
    return t != nullptr ? t->y : -1.0f;
  }
};

TEST_F(HelpPagesDraw, TheFrameReachesDownToTheLayoutLineAndTheTitleIsPlainText) {
  Set(28, "100% CLASSIC %s");
  Draw(0);
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_EQ(panels[0].flags, PANEL_NO_LEFT | PANEL_NO_RIGHT) << "the standard band first";
  EXPECT_EQ(panels[1].x0, 0.0f);
  EXPECT_EQ(panels[1].flags, PANEL_NO_LEFT);
  EXPECT_EQ(panels[2].x1, STD_PANEL_RIGHT_X);
  EXPECT_EQ(panels[2].flags, PANEL_NO_RIGHT);
  EXPECT_EQ(panels[3].flags, 0u);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(panels[i].y1, 290.0f) << "panel " << i;
    EXPECT_EQ(panels[i].y0, panels[1].y0) << "panel " << i;
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "100% CLASSIC %s") << "a translated title is never a format";
}

TEST_F(HelpPagesDraw, EachPageShowsItsTitleSamplesAndParagraphsInOrder) {
  struct Case {
    int32_t kind;
    const char* title;
    std::vector<std::string> column;  // headings, captions, object texts and paragraphs in order
  };
  const std::string fb = HELP_SAMPLE_FALLBACK_TEXT, mark = SAMPLE_PLACEHOLDER_TEXT;
  const std::vector<Case> cases = {
      {0, "TITLE 28", {"SAMPLES", "T69", "Player", "T70", "Splitter", "T71", "HelpShard", "RULES",
                       "T72", mark, "T73", mark}},
      {1, "TITLE 30", {"SAMPLES", "T74", "Player", "T75", "SpinHomer", "T76", "HelpShardCluster",
                       "RULES", "T77", mark, "T78", mark}},
      {2, "TITLE 32", {"SAMPLES", "T79", "Player", "T80", "HelpGateBeam", "T81", "GatePost",
                       "RULES", "T82", mark, "T83", mark}},
      {3, "TITLE 31", {"SAMPLES", "T84", "Wanderer", "RULES", "T85", mark, "T86", mark, "T87",
                       mark}},
      {4, "TITLE 33", {"SAMPLES", "T88", "CaptureZone", "T89", "CaptureZone", "T90", "CaptureZone",
                       "RULES", "T91", mark, "T92", mark}},
      {5, "TITLE 29", {"SAMPLES", "T93", fb, "T94", fb, "T95", fb, "RULES", "T96", mark, "T97",
                       mark}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Draw(c.kind);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, c.title);
    std::vector<std::string> column;
    for (const Text& t : texts) {
      if (t.x >= SAMPLE_OBJECT_X - 20.0f) column.push_back(t.text);
    }
    EXPECT_EQ(column, c.column);
    // Object texts stand in the object column; captions and paragraphs in the caption column.
    for (const Text& t : texts) {
      if (t.text == "Player" || t.text == fb || t.text == mark) {
        EXPECT_EQ(t.x, SAMPLE_OBJECT_X);
      }
      if (t.text[0] == 'T' && t.text.size() == 3) {
        EXPECT_EQ(t.x, SAMPLE_CAPTION_X) << t.text;
      }
    }
  }
}

TEST_F(HelpPagesDraw, TheDiagramHidesTheFunctionsTheModeDoesNotUse) {
  // Default options: steering on the left stick, aiming on the right, the bomb on the triggers.
  // A hidden aim alone at its stick and a hidden bomb each show the placeholder.
  const int placeholders[kHelpKindCount] = {0, 0, 2, 1, 1, 0};
  for (int32_t kind = 0; kind < kHelpKindCount; ++kind) {
    SCOPED_TRACE(kind);
    Draw(kind);
    EXPECT_EQ(Count("NONE"), placeholders[kind]);
    EXPECT_EQ(Count(strings_get(12)), 1) << "steering always shows";
  }
}

TEST_F(HelpPagesDraw, TheFirstPagesGapsFollowTheLanguage) {
  struct Gaps {
    float first_caption, rules, first_paragraph;
  };
  auto measure = [&](uint32_t language, int32_t kind) {
    Language(language);
    Draw(kind);
    const bool first = kind == 0;
    return Gaps{YOf(first ? "T69" : "T74"), YOf("RULES"), YOf(first ? "T72" : "T77")};
  };
  const Gaps english = measure(1, 0);
  // Three one-line samples, each a line and a row gap, then the heading a text line lower.
  EXPECT_FLOAT_EQ(english.rules,
                  english.first_caption + 3 * (HELP_TEXT_SCALE + SAMPLE_ROW_GAP) + HELP_TEXT_SCALE);

  const Gaps italian = measure(6, 0);
  EXPECT_FLOAT_EQ(italian.first_caption, english.first_caption);
  EXPECT_FLOAT_EQ(italian.rules, english.rules - HELP_TEXT_SCALE) << "no gap before the heading";
  EXPECT_FLOAT_EQ(italian.first_paragraph, english.first_paragraph - HELP_TEXT_SCALE);

  for (uint32_t language : {3u, 4u, 5u}) {
    SCOPED_TRACE(language);
    const Gaps g = measure(language, 0);
    const float d = g.first_caption - english.first_caption;
    EXPECT_NE(d, 0.0f) << "the longer languages' own gap";
    EXPECT_FLOAT_EQ(g.rules, english.rules + d - HELP_TEXT_SCALE);
    EXPECT_FLOAT_EQ(g.first_paragraph, english.first_paragraph + 2 * d - HELP_TEXT_SCALE);
  }

  // The other pages keep their spacing in every language.
  const Gaps other = measure(1, 1);
  for (uint32_t language : {3u, 6u}) {
    const Gaps g = measure(language, 1);
    EXPECT_FLOAT_EQ(g.first_caption, other.first_caption);
    EXPECT_FLOAT_EQ(g.rules, other.rules);
    EXPECT_FLOAT_EQ(g.first_paragraph, other.first_paragraph);
  }
}

TEST_F(HelpPagesDraw, ALongerCaptionPushesEverythingBelowItDown) {
  Draw(1);
  const float second = YOf("T75"), rules = YOf("RULES"), paragraph = YOf("T77");
  Set(74, "A first caption that is long enough to wrap onto a second line of the caption column");
  Draw(1);
  const float line = HELP_TEXT_SCALE + SAMPLE_CAPTION_PITCH;
  EXPECT_FLOAT_EQ(YOf("T75"), second + line);
  EXPECT_FLOAT_EQ(YOf("RULES"), rules + line);
  EXPECT_FLOAT_EQ(YOf("T77"), paragraph + line);
}

}  // namespace help_pages_draw_test
