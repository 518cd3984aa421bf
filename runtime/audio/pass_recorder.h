// Records the passes a back end plays into a WAV file without writing on the pass's thread: the
// pass copies itself into a fixed ring (no lock, no allocation, no file call) and a writer thread
// converts and writes it, every pass the ring holds in one write. A real-time pass never waits:
// when the writer has fallen a whole ring behind, the pass is dropped and counted (the close logs
// the count). An offline pass (the caller's own thread) waits for room instead, so an offline
// capture is always whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/wav_writer.h"

namespace zev::audio {

class PassRecorder {
 public:
  // Passes the ring holds: 1,024 passes of 256 frames are 5.5 s of sound (6 MB at six channels).
  // A capture is a record: a ring of 341 ms lost passes to a writer kept off its core on a busy
  // machine.
  static constexpr uint32_t kRingPasses = 1024;
  // Called by the writer before each write (tests hold a writer back with it); null by default.
  static std::atomic<void (*)()> write_hook;

  PassRecorder() = default;
  ~PassRecorder() { Close(); }
  PassRecorder(const PassRecorder&) = delete;
  PassRecorder& operator=(const PassRecorder&) = delete;

  // Creates the file and starts the writer. False (nothing open) when the file cannot be made,
  // with the reason in *why. `realtime`: the passes come from a thread that must never wait.
  // Every pass is pass_frames interleaved frames of `channels`.
  bool Open(const std::string& path, uint32_t channels, uint32_t sample_rate, uint32_t pass_frames,
            bool realtime, std::string* why);
  // Hands one pass to the writer. One thread at a time.
  void Record(const float* interleaved);
  // Writes every pass recorded so far, stops the writer and closes the file (it is whole on disk
  // from here). Says how many passes a real-time capture dropped, if any.
  void Close();
  bool is_open() const { return open_; }
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  void WriterLoop();
  float* Slot(uint32_t index) { return ring_.data() + size_t{index % kRingPasses} * slot_samples_; }

  WavWriter file_;
  std::vector<float> ring_;
  size_t slot_samples_ = 0;
  uint32_t pass_frames_ = 0;
  bool realtime_ = false;
  bool open_ = false;
  std::atomic<uint32_t> recorded_{0};  // passes in the ring so far (the recording thread's)
  std::atomic<uint32_t> written_{0};   // passes written so far (the writer's)
  std::atomic<uint32_t> signal_{0};    // the writer sleeps on it: a pass, or the close
  std::atomic<bool> closing_{false};
  std::atomic<uint32_t> dropped_{0};
  std::thread writer_;
};

}  // namespace zev::audio
