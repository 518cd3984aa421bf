/*
 * Draws a player's name and one row per board with score and rank, from a card taken over at
 * construction. GamerCardLineOf turns a board's entry into text, and OnDraw only places and
 * colours it. Each frame reads the input before painting and passes it to EndScreen last; once
 * closing is requested, nothing more is read or drawn.
 */
#include "runtime/ui/gamer_card_dialog.h"

#include <fmt/format.h>

#include "runtime/ui/ui_log.h"

namespace zev::ui {

namespace {

// Layout, in units of the 640 x 360 screen.
constexpr float kLeft = 150.0f, kRight = 490.0f, kTop = 60.0f, kBottom = 300.0f;
constexpr float kCaptionY = 70.0f, kCaptionSize = 7.0f;
constexpr float kNameY = 84.0f, kNameSize = 18.0f;
constexpr float kHeadY = 116.0f, kHeadSize = 7.0f;
// Row b starts at 132 + 22 * b, so row 6 starts at 264 and a row 7 would start at 286, below the
// top of the legend at 280.
constexpr float kRowsY = 132.0f, kRowHeight = 22.0f, kRowSize = 9.0f;
constexpr float kScoreX = 400.0f, kRankX = 470.0f;
constexpr float kLegendY = 280.0f, kLegendSize = 8.0f;

}  // namespace

// The line starts out with dashes and keeps them for a board out of range, tested before indexing,
// or for rank 0, which counts as no score whatever the rating holds.
GamerCardLine GamerCardLineOf(const online::GamerCard& card, uint32_t board,
                              const SystemScreenLook& look) {
  GamerCardLine line{look.BoardName(board), "-", "-"};
  if (board >= online::kBoardCount) return line;
  const online::RankedRow& row = card.boards[board];
  if (row.rank == 0) return line;
  line.rating = look.Number(static_cast<int64_t>(row.rating));
  line.rank = fmt::format("{}", row.rank);
  return line;
}

GamerCardDialog::GamerCardDialog(ImGuiDrawer* drawer, online::GamerCard card,
                                 std::shared_ptr<const SystemScreenLook> look,
                                 std::function<void()> on_close, ScreenPads pads)
    : SystemScreenDialog(drawer, std::move(look), std::move(on_close), std::move(pads)),
      card_(std::move(card)) {
  // Reads the member, as the parameter has been moved from by now.
  ZEV_LOG_INFO(UiLogCategory(), "Gamer card shown: '{}'", card_.name);
  Attach();
}

GamerCardDialog::~GamerCardDialog() { Detach(); }

void GamerCardDialog::OnDraw(ImGuiIO& io) {
  if (close_requested()) return;
  const Input input = ReadInput(io);
  using Align = SystemScreenPainter::Align;
  const SystemScreenLook& l = look();
  SystemScreenPainter p = BeginScreen(io, "##gamer_card");
  p.Panel(kLeft, kTop, kRight, kBottom, l.panel);
  p.Text(l.Text("Gamer card"), 320.0f, kCaptionY, kCaptionSize, l.dim, Align::kCentre);
  p.Text(card_.name.empty() ? l.Text("Unknown player") : card_.name, 320.0f, kNameY, kNameSize,
         l.highlight, Align::kCentre, kRight - kLeft - 20.0f);
  p.Text(l.Text("Best score"), kScoreX, kHeadY, kHeadSize, l.dim, Align::kRight);
  p.Text(l.Text("Rank"), kRankX, kHeadY, kHeadSize, l.dim, Align::kRight);
  for (uint32_t b = 0; b < online::kBoardCount; ++b) {
    const GamerCardLine line = GamerCardLineOf(card_, b, l);
    const float y = kRowsY + static_cast<float>(b) * kRowHeight;
    // Relies on the "-" that GamerCardLineOf leaves for an unranked board; with another
    // placeholder there, such rows would no longer be dimmed.
    const bool scored = line.rank != "-";
    p.Text(line.board, kLeft + 16.0f, y, kRowSize, l.text, Align::kLeft, 190.0f);
    p.Text(line.rating, kScoreX, y, kRowSize, scored ? l.text : l.dim, Align::kRight);
    p.Text(line.rank, kRankX, y, kRowSize, scored ? l.text : l.dim, Align::kRight);
  }
  p.Legend({{l.glyphs.b, l.Text("Back")}}, kRight - 12.0f, kLegendY, kLegendSize);
  EndScreen(input);
}

}  // namespace zev::ui
