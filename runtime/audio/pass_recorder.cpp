#include "runtime/audio/pass_recorder.h"

#include <algorithm>

#include "runtime/base/quoted_text.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "runtime/logging/logging.h"

namespace zev::audio {

std::atomic<void (*)()> PassRecorder::write_hook{nullptr};

bool PassRecorder::Open(const std::string& path, uint32_t channels, uint32_t sample_rate,
                        uint32_t pass_frames, bool realtime, std::string* why) {
  Close();
  if (!file_.Open(path, channels, sample_rate, why)) return false;
  pass_frames_ = pass_frames;
  realtime_ = realtime;
  slot_samples_ = size_t{pass_frames} * channels;
  ring_.assign(slot_samples_ * kRingPasses, 0.0f);
  recorded_ = 0;
  written_ = 0;
  closing_ = false;
  dropped_ = 0;
  open_ = true;
  writer_ = std::thread([this] {
    kernel::SetThreadName(kernel::kCurrentThreadHandle, "audio capture");
    // Ahead of ordinary work where the host allows: the writer mostly sleeps, and on a busy
    // machine an ordinary one fell a ring behind the device.
    kernel::SetCurrentThreadUrgent();
    WriterLoop();
  });
  return true;
}

void PassRecorder::Record(const float* interleaved) {
  if (!open_) return;
  const uint32_t recorded = recorded_.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t written = written_.load(std::memory_order_acquire);
    if (recorded - written < kRingPasses) break;
    if (realtime_) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    kernel::WaitOnAddress(&written_, written, kernel::kInfinite);
  }
  std::copy_n(interleaved, slot_samples_, Slot(recorded));
  recorded_.store(recorded + 1, std::memory_order_release);
  signal_.fetch_add(1, std::memory_order_release);
  kernel::WakeByAddressSingle(&signal_);
}

void PassRecorder::WriterLoop() {
  uint32_t written = written_.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t seen = signal_.load(std::memory_order_acquire);
    const bool closing = closing_.load(std::memory_order_acquire);
    const uint32_t recorded = recorded_.load(std::memory_order_acquire);
    while (written != recorded) {
      // Every pass waiting up to the ring's end in one write: a write per pass cost a call each.
      const uint32_t run = std::min(recorded - written, kRingPasses - written % kRingPasses);
      if (void (*hook)() = write_hook.load(std::memory_order_acquire)) hook();
      file_.Append(Slot(written), run * pass_frames_);
      written += run;
      written_.store(written, std::memory_order_release);
      kernel::WakeByAddressAll(&written_);
    }
    // The close was seen before the last look at the ring: everything recorded is written.
    if (closing) return;
    kernel::WaitOnAddress(&signal_, seen, kernel::kInfinite);
  }
}

void PassRecorder::Close() {
  if (!open_) return;
  closing_.store(true, std::memory_order_release);
  signal_.fetch_add(1, std::memory_order_release);
  kernel::WakeByAddressAll(&signal_);
  writer_.join();
  open_ = false;
  file_.Close();
  if (const uint32_t dropped = dropped_.load(std::memory_order_relaxed)) {
    static const uint16_t category = RegisterLogCategory("audio");
    ZEV_LOG_WARN(category,
                 "audio capture: {} passes were played while the file's writer was a whole ring "
                 "behind; they are missing from the file",
                 dropped);
  }
}

}  // namespace zev::audio
