// Captures what the audio engine prints through its hook words while a test runs.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "audio/base/audio_diag.h"

namespace prismora::test {

// Only one capture may live at a time: the static hooks find their object through a single
// pointer, which a second capture would overwrite and then clear.
class AudioPrintCapture {
 public:
  AudioPrintCapture() {
    // The pointer is set before the hooks, because a hook dereferences it without a check; the
    // destructor clears them in the opposite order.
    Instance() = this;
    title::g_audio_debug_print_hook = &OnDebug;
    title::g_audio_error_print_hook = &OnError;
  }
  ~AudioPrintCapture() {
    title::g_audio_debug_print_hook = nullptr;
    title::g_audio_error_print_hook = nullptr;
    Instance() = nullptr;
  }
  AudioPrintCapture(const AudioPrintCapture&) = delete;
  AudioPrintCapture& operator=(const AudioPrintCapture&) = delete;

  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // printing.
  std::vector<std::string> debug() const {
    std::lock_guard<std::mutex> hold(lock_);
    return debug_;
  }
  std::vector<std::string> errors() const {
    std::lock_guard<std::mutex> hold(lock_);
    return errors_;
  }
  int null_errors() const {
    std::lock_guard<std::mutex> hold(lock_);
    return null_errors_;
  }

 private:
  static AudioPrintCapture*& Instance() {
    static AudioPrintCapture* instance = nullptr;
    return instance;
  }
  static void OnDebug(const char* text) {
    std::lock_guard<std::mutex> hold(Instance()->lock_);
    Instance()->debug_.emplace_back(text);
  }
  static void OnError(const char* text) {
    std::lock_guard<std::mutex> hold(Instance()->lock_);
    // Building a std::string from null is undefined, so null messages are only counted.
    if (text) {
      Instance()->errors_.emplace_back(text);
    } else {
      Instance()->null_errors_++;
    }
  }

  mutable std::mutex lock_;
  std::vector<std::string> debug_;
  std::vector<std::string> errors_;
  int null_errors_ = 0;
};

}  // namespace prismora::test
