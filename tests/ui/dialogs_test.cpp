// The overlay dialogs on an ImGui drawer with no window and no renderer (frames are built, not
// shown), and the PNG writer behind screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/ui/ui_test_support.h"
#include "runtime/online/achievement_manager.h"
#include "runtime/cvar/cvar.h"
#include "runtime/kernel/xinput.h"
#include "runtime/ui/achievement_dialogs.h"
#include "runtime/ui/debug_overlay_dialog.h"
#include "runtime/ui/imgui_drawer.h"
#include "runtime/ui/immediate_drawer.h"
#include "runtime/ui/screenshot.h"
#include "runtime/ui/settings_dialog.h"
#include "runtime/ui/system_screen_look.h"
#include "tests/support/e2e.h"

namespace {

using prismora::test::TempDir;

class DialogTest : public ::testing::Test {
 protected:
  void Frame() { drawer_.Draw(1280, 720); }
  zev::ui::ImGuiDrawer drawer_{nullptr, 64};
};

TEST_F(DialogTest, DebugOverlayShowsWhatItsSourceReports) {
  zev::ui::FrameStats stats;
  stats.frame_time_ms = 16.7;
  stats.frames_per_second = 59.9;
  stats.recent_frame_ms = {16.6f, 16.8f};
  zev::ui::DebugOverlayDialog overlay(&drawer_, [&] { return stats; });
  Frame();
  EXPECT_DOUBLE_EQ(overlay.last_stats().frame_time_ms, 16.7);
  EXPECT_DOUBLE_EQ(overlay.last_stats().frames_per_second, 59.9);

  // Without a source it times the frames it is drawn in.
  overlay.SetFrameStatsSource({});
  Frame();
  Frame();
  EXPECT_GT(overlay.last_stats().frame_time_ms, 0.0);
  EXPECT_EQ(overlay.last_stats().recent_frame_ms.size(), 1u);
}

TEST_F(DialogTest, SettingsEditFlagsLiveAndSaveThemToTheConfigurationFile) {
  TempDir dir;
  const std::string old_title = zev::cvar::GetFlag("window_title").value_or("");
  const std::string old_frames = zev::cvar::GetFlag("exit_after_frames").value_or("0");
  zev::ui::SettingsDialog settings(&drawer_, dir / "prismora.toml");
  Frame();  // lists every flag without failing

  EXPECT_TRUE(settings.Apply("window_title", "Edited Title"));
  EXPECT_EQ(zev::cvar::GetFlag("window_title"), "Edited Title");
  EXPECT_FALSE(settings.Apply("exit_after_frames", "many"));
  EXPECT_NE(settings.status().find("exit_after_frames"), std::string::npos);
  EXPECT_EQ(zev::cvar::GetFlag("exit_after_frames"), old_frames);

  ASSERT_TRUE(settings.Save());
  const std::string saved = prismora::test::ReadFile(dir / "prismora.toml");
  EXPECT_NE(saved.find("Edited Title"), std::string::npos) << saved;

  zev::ui::SettingsDialog nowhere(&drawer_, {});
  EXPECT_FALSE(nowhere.Save());
  zev::cvar::SetFlag("window_title", old_title);
}

TEST_F(DialogTest, AchievementsOverlayCollectsEventsOnlyWhileOpen) {
  zev::system::AchievementManager manager;
  zev::system::AchievementEvent first;
  first.name = "First blood";
  {
    zev::ui::AchievementsOverlayDialog overlay(&drawer_, &manager, nullptr, {});
    manager.Notify(first);
    Frame();
    ASSERT_EQ(overlay.unlocked().size(), 1u);
    EXPECT_EQ(overlay.unlocked()[0].name, "First blood");
  }
  // The overlay is gone and took its listener with it.
  manager.Notify(first);
  EXPECT_FALSE(drawer_.HasDialogs());
}

TEST_F(DialogTest, AchievementsOverlayClosesWithBBackOrEscapeOnTheirReleaseOnce) {
  // Pads hold these buttons; the overlay is made with `at_open` held, then frames see `then` and
  // then nothing. Closing on the release leaves no press behind for the title.
  struct Case {
    const char* what;
    uint32_t pad;
    uint16_t at_open, then;
    bool escape;
    bool closes;
  };
  const Case cases[] = {
      {"nothing pressed", 0, 0, 0, false, false},
      {"B on pad 0", 0, 0, zev::kernel::kXInputB, false, true},
      {"Back on pad 3", 3, 0, zev::kernel::kXInputBack, false, true},
      {"A is not a close", 0, 0, zev::kernel::kXInputA, false, false},
      {"B held since the overlay opened counts only once pressed again", 1,
       zev::kernel::kXInputB, zev::kernel::kXInputB, false, false},
      {"Escape on the keyboard", 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t held[4] = {};
    held[c.pad] = c.at_open;
    int closes = 0;
    zev::ui::ScreenPads pads;
    pads.read = [&](uint32_t pad) { return held[pad]; };
    zev::ui::AchievementsOverlayDialog overlay(&drawer_, nullptr, nullptr, {}, [&] { ++closes; },
                                               pads);
    Frame();
    held[c.pad] = c.then;
    if (c.escape) prismora::test::FeedKey(drawer_, SDL_SCANCODE_ESCAPE, true);
    Frame();
    EXPECT_FALSE(overlay.close_requested()) << "nothing closes while the button is down";
    held[c.pad] = 0;
    if (c.escape) prismora::test::FeedKey(drawer_, SDL_SCANCODE_ESCAPE, false);
    Frame();
    Frame();
    EXPECT_EQ(closes, c.closes ? 1 : 0) << "on_close runs once, when the player closes it";
    EXPECT_EQ(overlay.close_requested(), c.closes);
  }
}

TEST_F(DialogTest, AchievementsOverlayListsEveryAchievementLockedOrUnlockedWithItsDate) {
  auto look = std::make_shared<zev::ui::SystemScreenLook>();
  look->achievements = {{1, "First", "Do one"}, {2, "Second", "Do two"}, {3, "Third", ""}};
  std::map<uint32_t, int64_t> awards = {{2, 1700000000}};
  zev::system::AchievementManager manager;
  zev::ui::AchievementsOverlayDialog overlay(&drawer_, &manager, look, [&] { return awards; });
  Frame();
  auto rows = overlay.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text.name, "First");
  EXPECT_EQ(rows[0].unlocked_at, 0) << "locked";
  EXPECT_EQ(rows[1].unlocked_at, 1700000000);
  EXPECT_EQ(rows[2].unlocked_at, 0);
  // An award announced while the screen is open is read again and shows at once.
  awards[3] = 1700000100;
  zev::system::AchievementEvent event;
  event.name = "Third";
  manager.Notify(event);
  Frame();
  EXPECT_EQ(overlay.rows()[2].unlocked_at, 1700000100);

  // Without a look it lists the title's twelve by number.
  zev::ui::AchievementsOverlayDialog plain(&drawer_, nullptr, nullptr, {});
  Frame();
  ASSERT_EQ(plain.rows().size(), 12u);
  EXPECT_EQ(plain.rows()[11].text.name, "Achievement 12");
}

TEST(SystemScreenLook, DatesFollowTheLanguagesOrder) {
  std::tm date{};
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 5;
  struct Case {
    const char* format;
    const char* date;
  };
  const Case cases[] = {{"%Y-%m-%d", "2026-12-05"},
                        {"%d.%m.%Y", "05.12.2026"},
                        {"%d/%m/%Y", "05/12/2026"},
                        {"%x %Y%", "%x 2026%"}};  // other conversions are text, never formatted
  for (const Case& c : cases) EXPECT_EQ(zev::ui::FormatDate(c.format, date), c.date) << c.format;
}

TEST_F(DialogTest, ToastQueuesEventsFromAnyThread) {
  zev::ui::AchievementToastDialog toast(&drawer_, nullptr, nullptr);
  zev::system::AchievementEvent event;
  event.name = "Survivor";
  std::thread([&] { toast.Show(event); }).join();
  toast.Show(event);
  Frame();
  EXPECT_EQ(toast.pending(), 2u);  // the first is on screen for its time, the second waits
  // A toast never claims input, so the title keeps its pads while it shows.
  Frame();
  EXPECT_FALSE(drawer_.WantsInputCapture());
}

// The corners of every vertex ImGui hands the back end, in the screens' 640 x 360 units.
class BoundsRecorder final : public zev::ui::ImmediateDrawer {
 public:
  void PrepareImGuiFrame() override {}
  void ShutdownImGui() override {}
  void RenderImGui(ImDrawData* data) override {
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        x0 = std::min(x0, v.pos.x / 2.0f);
        y0 = std::min(y0, v.pos.y / 2.0f);
        x1 = std::max(x1, v.pos.x / 2.0f);
        y1 = std::max(y1, v.pos.y / 2.0f);
      }
    }
  }
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

TEST_F(DialogTest, TheToastStaysClearOfTheArenaAndThePagesWaitLine) {
  // What the game shows there: the arena's right wall reaches x 532 with its glow (a ship in the
  // lower right corner sits inside it), and the pages' wait line ("Saving, please wait..." with
  // its right-hand spinner, as over the score page) ends at y 316. The toast, glow included,
  // keeps to the corner right of and below both, inside the screen.
  BoundsRecorder bounds;
  drawer_.SetImmediateDrawer(&bounds);
  zev::ui::AchievementToastDialog toast(&drawer_, nullptr, nullptr);
  zev::system::AchievementEvent event;
  event.name = "A rather long achievement name";
  toast.Show(event);
  Frame();
  drawer_.SetImmediateDrawer(nullptr);
  ASSERT_LT(bounds.x0, bounds.x1) << "the toast drew";
  EXPECT_GE(bounds.x0, 532.0f);
  EXPECT_GE(bounds.y0, 316.0f);
  EXPECT_LE(bounds.x1, 640.0f);
  EXPECT_LE(bounds.y1, 360.0f);
}

TEST(AchievementToast, NamesTheAchievementAsTheLookDoes) {
  zev::ui::SystemScreenLook look;
  look.achievements = {{5, "Kettenreaktion", "Löse fünf Tore aus."}};
  zev::system::AchievementEvent known;
  known.achievement_id = 5;
  known.name = "Achievement 5";
  zev::system::AchievementEvent other = known;
  other.achievement_id = 6;
  other.name = "Achievement 6";
  EXPECT_EQ(zev::ui::AchievementToastDialog::NameOf(look, known), "Kettenreaktion");
  EXPECT_EQ(zev::ui::AchievementToastDialog::NameOf(look, other), "Achievement 6");
  EXPECT_EQ(zev::ui::AchievementToastDialog::NameOf({}, known), "Achievement 5");
}

TEST(Screenshot, FrameListAcceptsFrameNumbersOnly) {
  const auto frames = zev::ui::ParseFrameList({"1", "60", "x7", "0", "-3", "", "12a", "60"});
  EXPECT_EQ(frames, (std::set<uint64_t>{1, 60}));
  EXPECT_EQ(zev::ui::ScreenshotFileName(60), "frame-000060.png");
  EXPECT_EQ(zev::ui::ScreenshotFileName(1234567), "frame-1234567.png");
}

TEST(Screenshot, PngKeepsThePixelsTopRowFirst) {
  TempDir dir;
  zev::ui::RawImage image;
  image.width = 3;
  image.height = 2;
  for (uint8_t i = 0; i < 24; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 10));
  const auto file = dir / "nested" / "shot.png";
  ASSERT_TRUE(zev::ui::WritePng(file, image));

  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> read(24);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 3u);
    EXPECT_EQ(png_get_image_height(png, info), 2u);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGBA);
    png_read_row(png, read.data(), nullptr);
    png_read_row(png, read.data() + 12, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  EXPECT_EQ(read, image.pixels);
}

TEST(Screenshot, BadImagesAndUnwritablePathsFail) {
  TempDir dir;
  zev::ui::RawImage empty;
  EXPECT_FALSE(zev::ui::WritePng(dir / "empty.png", empty));
  zev::ui::RawImage short_pixels;
  short_pixels.width = 2;
  short_pixels.height = 2;
  short_pixels.pixels.resize(15);
  EXPECT_FALSE(zev::ui::WritePng(dir / "short.png", short_pixels));
  zev::ui::RawImage ok;
  ok.width = ok.height = 1;
  ok.pixels = {1, 2, 3, 4};
  prismora::test::WriteFile(dir / "file", "x");
  EXPECT_FALSE(zev::ui::WritePng(dir / "file" / "under_a_file.png", ok));
}

}  // namespace
