// Screenshots of presented frames: PNG files named frame-NNNNNN.png, taken at the frame numbers
// the screenshot_frames flag lists, into the screenshot_dir folder (the log folder when empty).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/ui/presenter.h"

namespace zev::ui {

// Writes the image as an 8-bit RGBA PNG. False (logged with the path) on failure.
bool WritePng(const std::filesystem::path& file, const RawImage& image);

// Parses frame numbers ("1", "60", ...). A bad entry is skipped, and logged naming it when
// `report_errors` is set (a second reader of the same flag passes false).
std::set<uint64_t> ParseFrameList(const std::vector<std::string>& entries,
                                  bool report_errors = true);

// "frame-000060.png"
std::string ScreenshotFileName(uint64_t frame);

// Takes the screenshots of one presenter as a present listener. It reads back on the presenting
// thread, right after the present it was announced for.
class ScreenshotTaker {
 public:
  ScreenshotTaker(Presenter* presenter, std::set<uint64_t> frames, std::filesystem::path folder);
  ~ScreenshotTaker();
  ScreenshotTaker(const ScreenshotTaker&) = delete;
  ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

  // From the screenshot_frames and screenshot_dir flags; none when no frame is listed, or when
  // presenter is null (no picture to capture: one warning then, when frames are listed).
  static std::unique_ptr<ScreenshotTaker> FromFlags(Presenter* presenter);

 private:
  void OnPresent(uint64_t frame);

  Presenter* presenter_;
  std::set<uint64_t> frames_;
  std::filesystem::path folder_;
  uint64_t listener_id_ = 0;
};

}  // namespace zev::ui
