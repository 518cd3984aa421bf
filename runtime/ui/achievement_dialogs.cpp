/*
 * Draws two views of achievements: a small toast that announces unlocks one after another, and a
 * full overlay that lists them with their state. Unlock events are queued or recorded under the
 * drawer's mutex and picked up by the next draw. The toast works through its queue by time. The
 * overlay rebuilds its rows on each draw from the look's texts and a cached award map, which it
 * reads again only after an event has marked it stale.
 */
#include "runtime/ui/achievement_dialogs.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "runtime/kernel/xinput.h"

namespace zev::ui {
namespace {

// The toast's panel, in units of the 640 x 360 screen: the lower right corner, right of the
// arena's right wall (x 532 with its glow, so a ship in that corner stays in sight) and below the
// pages' wait line (its spinners end at y 316), whose spinner it used to cover.
constexpr float kToastLeft = 538.0f, kToastTop = 322.0f, kToastRight = 634.0f,
                kToastBottom = 355.0f;
constexpr float kToastTitleDy = 5.0f, kToastTitleSize = 7.0f;
constexpr float kToastNameDy = 16.0f, kToastNameSize = 9.0f;

// A steady clock, so setting the system time neither shortens nor prolongs a toast.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A null look is replaced by a default one, because OnDraw dereferences look_ unchecked. Attach
// comes last, when the members are ready to be drawn.
AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* imgui_drawer,
                                               ImmediateDrawer* /*immediate_drawer*/,
                                               core::Runtime* /*runtime*/,
                                               std::shared_ptr<const SystemScreenLook> look)
    : AchievementNotificationDialog(imgui_drawer),
      look_(look ? std::move(look) : std::make_shared<const SystemScreenLook>()) {
  Attach();
}

// The look's own name for the id wins; the event's name is used when the id is not listed or its
// name there is empty.
std::string AchievementToastDialog::NameOf(const SystemScreenLook& look,
                                           const system::AchievementEvent& event) {
  for (const AchievementText& text : look.achievements) {
    if (text.id == event.achievement_id && !text.name.empty()) return text.name;
  }
  return event.name;
}

AchievementToastDialog::~AchievementToastDialog() { Detach(); }

// Only queues a copy. The display time starts at the draw that first shows the event, so waiting
// behind others costs it nothing.
void AchievementToastDialog::Show(const system::AchievementEvent& event) {
  std::lock_guard lock(imgui_drawer()->mutex());
  queue_.push_back(event);
}

size_t AchievementToastDialog::pending() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return queue_.size();
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  if (queue_.empty()) return;
  const double now = NowSeconds();
  // Zero stands for "no toast on screen", so the first draw after an idle spell starts the clock.
  if (shown_since_ == 0.0) shown_since_ = now;
  // At most one event is dropped per draw. The next one starts its full time now and is drawn in
  // this same frame; with none left the clock goes back to zero.
  if (now - shown_since_ >= kShowSeconds) {
    queue_.pop_front();
    shown_since_ = queue_.empty() ? 0.0 : now;
    if (queue_.empty()) return;
  }
  const system::AchievementEvent& event = queue_.front();
  // Drawn in front of everything, without a window: it never takes focus.
  using Align = SystemScreenPainter::Align;
  const SystemScreenLook& l = *look_;
  SystemScreenPainter p(l, ImGui::GetForegroundDrawList(), io.DisplaySize);
  p.Panel(kToastLeft, kToastTop, kToastRight, kToastBottom, l.panel);
  // 634 - 538 - 12 = 84 units: the panel less 6 on either side, matching the right edge at 628
  // used by both texts.
  const float width = kToastRight - kToastLeft - 12.0f;
  p.Text(l.Text("Achievement unlocked"), kToastRight - 6.0f, kToastTop + kToastTitleDy,
         kToastTitleSize, l.highlight, Align::kRight, width);
  p.Text(NameOf(l, event), kToastRight - 6.0f, kToastTop + kToastNameDy, kToastNameSize, l.text,
         Align::kRight, width);
}

namespace {

// Layout, in units of the 640 x 360 screen.
constexpr float kLeft = 70.0f, kRight = 570.0f, kTop = 28.0f, kBottom = 332.0f;
constexpr float kTitleY = 38.0f, kTitleSize = 14.0f, kCountSize = 9.0f;
// Nine rows of 26 units from y 62 put the last at y 270 and end at 296, clear of the legend at
// 310. A change to the row height or count has to keep that room.
constexpr float kRowsY = 62.0f, kRowHeight = 26.0f, kNameSize = 9.0f, kTextSize = 6.0f;
constexpr float kStateSize = 7.0f;
constexpr int kVisibleRows = 9;
constexpr float kLegendY = 310.0f, kLegendSize = 8.0f;
constexpr uint32_t kNumberedAchievements = 12;

}  // namespace

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* imgui_drawer,
                                                     system::AchievementManager* manager,
                                                     std::shared_ptr<const SystemScreenLook> look,
                                                     AwardReader read_awards,
                                                     std::function<void()> on_close,
                                                     ScreenPads pads)
    : SystemScreenDialog(imgui_drawer, std::move(look), std::move(on_close), std::move(pads),
                         /*report=*/false),
      manager_(manager),
      read_awards_(std::move(read_awards)) {
  // The callback captures this, so it must be unregistered before the dialog goes. It takes the
  // drawer's mutex because it changes state that drawing reads, and leaves the reading of awards
  // to the next draw. Without a manager the overlay still works but gets no word of new unlocks.
  if (manager_) {
    callback_id_ =
        manager_->RegisterNotificationCallback([this](const system::AchievementEvent& event) {
          std::lock_guard lock(this->imgui_drawer()->mutex());
          unlocked_.push_back(event);
          awards_stale_ = true;
        });
  }
  Attach();
}

AchievementsOverlayDialog::~AchievementsOverlayDialog() {
  // Unregister first: after it returns the callback cannot run on a dialog being destroyed.
  if (manager_) manager_->UnregisterCallback(callback_id_);
  Detach();
}

std::vector<system::AchievementEvent> AchievementsOverlayDialog::unlocked() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return unlocked_;
}

// Keeps the reader from running on every frame. With no reader the map is empty and every row
// shows as locked.
void AchievementsOverlayDialog::ReadAwards() {
  if (!awards_stale_) return;
  awards_stale_ = false;
  awards_ = read_awards_ ? read_awards_() : std::map<uint32_t, int64_t>{};
}

std::vector<AchievementsOverlayDialog::Row> AchievementsOverlayDialog::rows() const {
  std::lock_guard lock(imgui_drawer()->mutex());
  return RowsLocked();
}

// Takes no lock: rows() locks before calling it, and OnDraw calls it directly, since going through
// rows() would lock the drawer's mutex again.
std::vector<AchievementsOverlayDialog::Row> AchievementsOverlayDialog::RowsLocked() const {
  std::vector<Row> rows;
  const std::vector<AchievementText>& texts = look().achievements;
  // Without texts there are still 12 numbered rows, so the list is never empty.
  if (texts.empty()) {
    for (uint32_t id = 1; id <= kNumberedAchievements; ++id) {
      rows.push_back({{id, fmt::format("Achievement {}", id), {}}, 0});
    }
  } else {
    for (const AchievementText& text : texts) rows.push_back({text, 0});
  }
  for (Row& row : rows) {
    const auto award = awards_.find(row.text.id);
    // An unlocked_at of 0 means locked, so an award stored with time 0 is raised to 1 and still
    // counts as unlocked.
    if (award != awards_.end()) row.unlocked_at = std::max<int64_t>(award->second, 1);
  }
  return rows;
}

// Input and awards are handled before anything is drawn, so a move or a new unlock shows in the
// same frame.
void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  if (close_requested()) return;  // closed: nothing more shows until the owner destroys it
  const Input input = ReadInput(io);
  ReadAwards();
  const std::vector<Row> list = RowsLocked();
  const int count = static_cast<int>(list.size());
  // Each press is applied in turn, so two in one frame move two rows. The selection stops at both
  // ends instead of wrapping, and count - 1 is never negative because the list has at least one
  // row.
  for (uint16_t pressed : input.pressed) {
    if (pressed & kernel::kXInputDpadUp) selected_ = std::max(0, selected_ - 1);
    if (pressed & kernel::kXInputDpadDown) selected_ = std::min(count - 1, selected_ + 1);
  }
  int unlocked_count = 0;
  for (const Row& row : list) unlocked_count += row.unlocked_at != 0 ? 1 : 0;

  using Align = SystemScreenPainter::Align;
  const SystemScreenLook& l = look();
  SystemScreenPainter p = BeginScreen(io, "##achievements");
  p.Panel(kLeft, kTop, kRight, kBottom, l.panel);
  p.Text(l.Text("Achievements"), kLeft + 14.0f, kTitleY, kTitleSize, l.highlight);
  p.Text(fmt::format("{} / {}", unlocked_count, count), kRight - 14.0f, kTitleY + 3.0f,
         kCountSize, l.text, Align::kRight);
  // Keeps the selected row in the middle where possible. With 12 rows, selections 0 to 4 start at
  // row 0, 6 starts at 2, and 11 would start at 7 but is held to 3, so rows 3 to 11 fill the page.
  // A list of nine or fewer always starts at 0.
  const int first =
      std::clamp(selected_ - kVisibleRows / 2, 0, std::max(0, count - kVisibleRows));
  for (int i = first; i < std::min(count, first + kVisibleRows); ++i) {
    const Row& row = list[i];
    const float y = kRowsY + static_cast<float>(i - first) * kRowHeight;
    const bool unlocked = row.unlocked_at != 0;
    // Drawn before the row's texts so that they lie on top of the bar.
    if (i == selected_) p.Bar(kLeft + 8.0f, y - 3.0f, kRight - 8.0f, y + kRowHeight - 5.0f, l.selected, 0.8f);
    p.Text(row.text.name, kLeft + 16.0f, y, kNameSize, unlocked ? l.text : l.dim, Align::kLeft,
           300.0f);
    if (!row.text.description.empty()) {
      p.Text(row.text.description, kLeft + 16.0f, y + 12.0f, kTextSize, l.dim, Align::kLeft,
             320.0f);
    }
    if (unlocked) {
      p.Text(l.Text("Unlocked"), kRight - 16.0f, y, kStateSize, l.highlight, Align::kRight);
      p.Text(l.Date(row.unlocked_at), kRight - 16.0f, y + 11.0f, kStateSize, l.text, Align::kRight);
    } else {
      p.Text(l.Text("Locked"), kRight - 16.0f, y + 4.0f, kStateSize, l.dim, Align::kRight);
    }
  }
  p.Legend({{l.glyphs.b, l.Text("Back")}}, kRight - 12.0f, kLegendY, kLegendSize);
  EndScreen(input);
}

}  // namespace zev::ui
