#include "runtime/ui/gamer_card_dialog.h"

#include <fmt/format.h>

#include "runtime/kernel/xinput.h"
#include "runtime/ui/ui_log.h"

namespace zev::ui {

GamerCardLine GamerCardLineOf(const online::GamerCard& card, uint32_t board) {
  GamerCardLine line{fmt::format("Board {}", board + 1), "-", "-"};
  if (board >= online::kBoardCount) return line;
  const online::RankedRow& row = card.boards[board];
  if (row.rank == 0) return line;
  line.rating = fmt::format("{}", row.rating);
  line.rank = fmt::format("{}", row.rank);
  return line;
}

bool GamerCardApplyPad(GamerCardPadState& state, uint32_t pad, uint16_t buttons) {
  if (pad >= 4) return false;
  constexpr uint16_t kClose = kernel::kXInputB | kernel::kXInputBack;
  const uint16_t pressed = PadPressed(state.held, pad, buttons);
  state.closing[pad] = static_cast<uint16_t>(state.closing[pad] | (pressed & kClose));
  return (state.closing[pad] & ~buttons) != 0;
}

GamerCardDialog::GamerCardDialog(ImGuiDrawer* drawer, online::GamerCard card,
                                 std::function<void()> on_close, PadReader read_pad)
    : SystemScreenDialog(drawer, std::move(on_close), std::move(read_pad)),
      card_(std::move(card)) {
  ReadHeld(pads_.held);
  ZEV_LOG_INFO(UiLogCategory(), "Gamer card shown: '{}'", card_.name);
  Attach();
}

GamerCardDialog::~GamerCardDialog() { Detach(); }

void GamerCardDialog::OnDraw(ImGuiIO& io) {
  bool open = true;
  if (!BeginScreen(io, "Gamer card", 0.4f, &open)) return;
  if (has_pads()) {
    for (uint32_t pad = 0; pad < 4; ++pad) {
      if (GamerCardApplyPad(pads_, pad, ReadPad(pad))) open = false;
    }
  }
  ImGui::SetWindowFontScale(1.5f);
  ImGui::TextUnformatted(card_.name.empty() ? "(unknown player)" : card_.name.c_str());
  ImGui::SetWindowFontScale(1.0f);
  ImGui::Separator();
  ImGui::TextUnformatted("Best rating per board");
  if (ImGui::BeginTable("boards", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn("Board");
    ImGui::TableSetupColumn("Best rating");
    ImGui::TableSetupColumn("Rank");
    ImGui::TableHeadersRow();
    for (uint32_t b = 0; b < online::kBoardCount; ++b) {
      const GamerCardLine line = GamerCardLineOf(card_, b);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(line.board.c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(line.rating.c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(line.rank.c_str());
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  if (ImGui::Button("Close (B)")) open = false;
  EndScreen(open);
}

}  // namespace zev::ui
