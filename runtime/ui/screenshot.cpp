/*
 * Saves chosen presented frames as PNG files. FromFlags turns the flags into a frame set and a
 * folder and builds a ScreenshotTaker only when there is something to capture; its constructor has
 * the presenter keep frames and subscribes to presents. An announced present then runs OnPresent,
 * which reads a listed frame back and hands it to WritePng. Failures there are logged and the run
 * goes on.
 */
#include "runtime/ui/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "runtime/base/filesystem.h"
#include "runtime/base/frame_events.h"
#include "runtime/base/quoted_text.h"
#include "runtime/base/write_target.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/ui_log.h"

namespace zev::ui {
bool WritePng(const std::filesystem::path& file, const RawImage& image) {
  const std::string shown = text::Quote(path_to_utf8(file));
  // The row loop below reads height rows of width * 4 bytes, so the buffer must hold exactly that:
  // 16 bytes for 2 x 2. The cast comes first because 32768 x 32768 x 4 is 2^32, which wraps to 0
  // in 32 bits.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    ZEV_LOG_ERROR(UiLogCategory(), "Screenshot {}: the image is empty or its size is inconsistent",
                  shown);
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  std::unique_ptr<FILE, int (*)(FILE*)> out(OpenWriteTarget(file, false, &why), &std::fclose);
  if (!out) {
    ZEV_LOG_ERROR(UiLogCategory(), "Screenshot {}: {}; not written", shown, why);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    ZEV_LOG_ERROR(UiLogCategory(), "Screenshot {}: libpng could not start", shown);
    return false;
  }
  // libpng reports errors by long jump; nothing with a destructor lives between here and the end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ZEV_LOG_ERROR(UiLogCategory(), "Screenshot {}: libpng failed while writing", shown);
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t row = static_cast<size_t>(image.width) * 4;
  for (uint32_t y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + y * row));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the file only now, so a full disk can first show here; the close that
  // follows, when out leaves scope, drops its result.
  if (std::fflush(out.get()) != 0) {
    ZEV_LOG_ERROR(UiLogCategory(), "Screenshot {}: write failed", shown);
    return false;
  }
  return true;
}

std::set<uint64_t> ParseFrameList(const std::vector<std::string>& entries, bool report_errors) {
  std::set<uint64_t> frames;
  for (const std::string& entry : entries) {
    uint64_t value = 0;
    // Eighteen digits stay below 10^18, so an accepted value cannot overflow 64 bits. A longer
    // entry may wrap in the loop but is already refused.
    bool ok = !entry.empty() && entry.size() <= 18;
    for (char c : entry) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!ok || value == 0) {
      if (!report_errors) continue;
      ZEV_LOG_ERROR(UiLogCategory(),
                    "screenshot_frames: '{}' is not a frame number (1 or more); skipped",
                    text::Quote(entry));
      continue;
    }
    // "7" and "007" give the same number, and the set keeps one.
    frames.insert(value);
  }
  return frames;
}

std::string ScreenshotFileName(uint64_t frame) {
  char name[40];
  // Zero-padded to at least six digits, so 42 gives "frame-000042.png"; the longest 64-bit number
  // needs 31 bytes with the terminator.
  std::snprintf(name, sizeof(name), "frame-%06llu.png", static_cast<unsigned long long>(frame));
  return name;
}

ScreenshotTaker::ScreenshotTaker(Presenter* presenter, std::set<uint64_t> frames,
                                 std::filesystem::path folder)
    : presenter_(presenter), frames_(std::move(frames)), folder_(std::move(folder)) {
  // Comes before the listener is added, so that a listed frame is not announced while nothing is
  // being kept.
  presenter_->KeepPresentedFrames(true);
  listener_id_ = frame::AddPresentListener([this](uint64_t n) { OnPresent(n); });
}

ScreenshotTaker::~ScreenshotTaker() { frame::RemovePresentListener(listener_id_); }

std::unique_ptr<ScreenshotTaker> ScreenshotTaker::FromFlags(Presenter* presenter) {
  std::set<uint64_t> frames = ParseFrameList(cvars::screenshot_frames);
  if (!presenter) {
    // A device that presents no picture (the null device) has no frame to capture. The folder
    // still takes the title's own screenshots, so it alone is no cause for a word.
    if (!frames.empty()) {
      ZEV_LOG_WARN(UiLogCategory(),
                   "--screenshot_frames does nothing here: this graphics device presents no "
                   "picture, so no frame is captured");
    }
    return nullptr;
  }
  if (frames.empty()) return nullptr;
  std::filesystem::path folder = cvars::screenshot_dir;
  if (folder.empty()) {
    const std::filesystem::path log = CurrentLogFile();
    // A log at "logs/run.log" gives "logs"; a bare "run.log" gives an empty folder, and the file
    // name alone then resolves against the working directory.
    folder = log.empty() ? std::filesystem::current_path() : log.parent_path();
  }
  return std::make_unique<ScreenshotTaker>(presenter, std::move(frames), std::move(folder));
}

void ScreenshotTaker::OnPresent(uint64_t frame) {
  // Runs at every announced present, so frames not asked for leave before the costly copy.
  if (!frames_.contains(frame)) return;
  RawImage image;
  if (!presenter_->ReadBackPresented(image)) {
    ZEV_LOG_ERROR(UiLogCategory(),
                  "Screenshot of frame {}: the presented frame could not be read back", frame);
    return;
  }
  const std::filesystem::path file = folder_ / ScreenshotFileName(frame);
  if (WritePng(file, image))
    ZEV_LOG_INFO(UiLogCategory(), "Screenshot written: {}", text::Quote(path_to_utf8(file)));
}

}  // namespace zev::ui
