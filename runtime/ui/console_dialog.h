// The console overlay: the most recent log lines (from the log capture sink), newest at the
// bottom, filtered by a minimum level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/ui/imgui_drawer.h"

namespace zev::ui {

class ConsoleDialog final : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);
  ~ConsoleDialog() override;

  // Lines below this spdlog level (0 trace ... 5 critical) are hidden. Any thread.
  void SetMinimumLevel(int level);
  int minimum_level() const;

  // The lines the filter lets through, oldest first, as of the last drawn frame.
  std::vector<std::string> VisibleLines() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  void Refresh();

  std::shared_ptr<LogCaptureSink> sink_;
  int minimum_level_ = 0;
  int shown_level_ = -1;
  uint64_t shown_sequence_ = ~uint64_t{0};
  std::vector<LogCaptureSink::Entry> visible_;
  bool scroll_to_bottom_ = true;
};

}  // namespace zev::ui
