// The keys and buttons of one reader that samples them once a frame and compares each sample with
// the one before. Events arrive between samples; every press among them shows as its own press, in
// the order the presses were made, across all the inputs: a sample that shows the input held, then
// one that shows it released before the next press. Three taps inside one slow frame are three
// presses over the next frames, not one; four Downs and a Return are four moves and then the
// choice, never the choice first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zev {

class PressSampler {
 public:
  // Presses not yet shown beyond this are dropped: a longer burst is mashing, and showing more
  // would keep the inputs going for seconds after the player stopped on a slow frame rate.
  static constexpr size_t kMaxOwedPresses = 16;

  // Inputs 0 to inputs - 1, all released. chords: presses made while the one before is still
  // down show together (a stick's diagonal); without, every press shows in a sample of its own,
  // for readers where order is all (a list's moves and choices).
  explicit PressSampler(size_t inputs, bool chords = true) : inputs_(inputs), chords_(chords) {}

  size_t size() const { return inputs_.size(); }

  // The input went down. count: the reader takes this press (false: the press belongs to someone
  // else, an overlay say; the input still reads held while it stays down). A down while already
  // down (a key's auto-repeat) is no press.
  void Press(size_t input, bool count = true) {
    Input& in = inputs_[input];
    if (in.held) return;
    in.held = true;
    ++held_count_;
    if (!count || owed_count_ == kMaxOwedPresses) return;
    owed_[(owed_first_ + owed_count_) % kMaxOwedPresses] = static_cast<uint16_t>(input);
    ++owed_count_;
    ++in.owed;
  }
  void Release(size_t input) { SetReleased(inputs_[input]); }
  // The input reads released and its presses not yet shown are dropped (the window lost the
  // focus, so its releases never arrive; the pad went away).
  void Forget(size_t input) {
    SetReleased(inputs_[input]);
    if (inputs_[input].owed == 0) return;
    size_t kept = 0;
    for (size_t i = 0; i < owed_count_; ++i) {
      const uint16_t owed = owed_[(owed_first_ + i) % kMaxOwedPresses];
      if (owed != input) owed_[(owed_first_ + kept++) % kMaxOwedPresses] = owed;
    }
    owed_count_ = kept;
    inputs_[input].owed = 0;
  }
  // Drops the presses not yet shown and keeps the inputs' current state: a reader that starts
  // afresh (a screen opening) sees none of the presses made before it.
  void ForgetOwed() {
    for (size_t i = 0; i < owed_count_; ++i) {
      inputs_[owed_[(owed_first_ + i) % kMaxOwedPresses]].owed = 0;
    }
    owed_first_ = 0;
    owed_count_ = 0;
  }

  // The presses not yet shown, oldest first: how many, and the input of the i-th.
  size_t owed_count() const { return owed_count_; }
  size_t owed_input(size_t i) const { return owed_[(owed_first_ + i) % kMaxOwedPresses]; }
  // Drops the oldest n presses not yet shown.
  void ForgetOldest(size_t n) {
    for (; n > 0 && owed_count_ > 0; --n) PopOwed();
  }
  // A press made while this reader did not take it (another had it) joins the presses to show,
  // after those waiting; shown as a tap when the input is no longer down.
  void Owe(size_t input) {
    if (owed_count_ == kMaxOwedPresses) return;
    owed_[(owed_first_ + owed_count_) % kMaxOwedPresses] = static_cast<uint16_t>(input);
    ++owed_count_;
    ++inputs_[input].owed;
  }
  // An input down now with no press waiting reads released until it goes up: its press was taken
  // by someone else (a text field), and the reader must not find it held as a new press.
  void Mute(size_t input) {
    Input& in = inputs_[input];
    if (in.held && in.owed == 0) in.muted = true;
  }

  // Takes one sample; shown() then tells what it shows. The oldest press not yet shown shows as
  // held, unless the last sample showed a press (this one then shows its release: two keys that
  // give one button stay two presses) or showed that press's input held (this one shows it
  // released first); presses of a chord still held show with it. An input whose press waits its
  // turn reads released; every other input shows whether it is down now, so a key held through a
  // burst of taps stays held.
  void Sample() {
    // Nothing down, owed or shown: this sample would show nothing again. Most samples at rest,
    // where the loop below would visit every key of the keyboard for nothing.
    if (owed_count_ == 0 && held_count_ == 0 && !shows_any_) {
      played_last_ = false;
      return;
    }
    size_t playing = inputs_.size();
    if (owed_count_ > 0 && !played_last_) {
      playing = owed_[owed_first_];
      Input& in = inputs_[playing];
      if (in.shown) {
        in.shown = false;
      } else {
        PopOwed();
        in.shown = true;
        played_last_ = true;
        // Keys pressed together and still down (a chord: W and D to go up and right) show
        // together: the presses that follow while each of them is down, its only one owed and
        // shown released last. A tap (already up) always shows alone, so it keeps its place.
        while (chords_ && in.held && owed_count_ > 0) {
          Input& next = inputs_[owed_[owed_first_]];
          if (!next.held || next.shown || next.owed > 1) break;
          PopOwed();
          next.shown = true;  // the loop below keeps it: held, nothing owed
        }
      }
    } else {
      played_last_ = false;
    }
    bool any = playing < inputs_.size() && inputs_[playing].shown;
    for (size_t i = 0; i < inputs_.size(); ++i) {
      if (i == playing) continue;
      Input& in = inputs_[i];
      in.shown = in.owed == 0 && in.held && !in.muted;
      any |= in.shown;
    }
    shows_any_ = any;
  }
  // What the last sample showed of the input.
  bool shown(size_t input) const { return inputs_[input].shown; }
  // Whether the last sample showed any input held.
  bool shows_any() const { return shows_any_; }

  bool held(size_t input) const { return inputs_[input].held; }
  bool owes_presses() const { return owed_count_ > 0; }

 private:
  struct Input;
  void SetReleased(Input& in) {
    if (in.held) --held_count_;
    in.held = false;
    in.muted = false;
  }
  void PopOwed() {
    --inputs_[owed_[owed_first_]].owed;
    owed_first_ = (owed_first_ + 1) % kMaxOwedPresses;
    --owed_count_;
  }

  struct Input {
    bool held = false;   // down now
    bool shown = false;  // what the last sample showed
    bool muted = false;  // reads released until it goes up (Mute)
    uint8_t owed = 0;    // presses of this input not yet shown
  };

  std::vector<Input> inputs_;
  bool chords_;
  // The presses not yet shown, oldest first: a ring of input numbers.
  std::array<uint16_t, kMaxOwedPresses> owed_{};
  size_t owed_first_ = 0;
  size_t owed_count_ = 0;
  bool played_last_ = false;  // the last sample showed an owed press
  size_t held_count_ = 0;     // inputs down now
  bool shows_any_ = false;    // the last sample showed an input held
};

}  // namespace zev
