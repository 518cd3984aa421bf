// One key or button as a reader sees it that samples it once a frame and compares each sample with
// the one before. Events arrive between samples; every press among them shows as its own press:
// a sample that shows the input held, then one that shows it released before the next press, so
// three taps inside one slow frame are three presses over the next frames, not one.
#pragma once

#include <cstdint>

namespace zev {

class PressSampler {
 public:
  // Presses not yet shown beyond this are dropped: a longer burst is mashing, and showing more
  // would keep the input going for seconds after the player stopped on a slow frame rate.
  static constexpr uint8_t kMaxOwedPresses = 8;

  // The input went down. count: the reader takes this press (false: the press belongs to someone
  // else, an overlay say; the input still reads held while it stays down). A down while already
  // down (a key's auto-repeat) is no press.
  void Press(bool count = true) {
    if (held_) return;
    held_ = true;
    if (count && owed_ < kMaxOwedPresses) ++owed_;
  }
  void Release() { held_ = false; }
  // The input reads released and every press not yet shown is dropped (the window lost the focus,
  // so its releases never arrive).
  void Forget() {
    held_ = false;
    owed_ = 0;
  }
  // Drops the presses not yet shown and keeps the input's current state: a reader that starts
  // afresh (a screen opening) sees none of the presses made before it.
  void ForgetOwed() { owed_ = 0; }

  // The state this sample shows: an owed press first (after showing a release when the last
  // sample showed the input held), else whether the input is down now.
  bool Sample() {
    if (owed_ > 0) {
      if (shown_) {
        shown_ = false;
      } else {
        --owed_;
        shown_ = true;
      }
      return shown_;
    }
    shown_ = held_;
    return shown_;
  }

  bool held() const { return held_; }
  bool owes_presses() const { return owed_ > 0; }

 private:
  bool held_ = false;   // down now
  bool shown_ = false;  // what the last sample showed
  uint8_t owed_ = 0;    // presses not yet shown
};

}  // namespace zev
