// The banks heard through the engine (offline, on no device): each bank alone with its mix
// outputs bound to the engine's sets, the way `audio_render --image --dataset` renders it. Every
// effect cue sounds, stays finite and below clipping, and ends; every music cue starts a bed
// that loops and replaces the one before, and leaving a game returns to the front end's bed;
// the controls shape the mix and place the ship's sounds; bank 3's beat follows the beds'
// tempo; two runs give the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/peak_limiter.h"
#include "tests/audio_banks/bank_content.h"
#include "tests/audio_banks/loudness.h"
#include "tests/audio/support/signal_measures.h"
#include "tests/audio_banks/stereo_frames.h"
#include "tools/audio_render/audio_render.h"

namespace prismora::test {
namespace {

constexpr double kRate = 48000.0;
constexpr double kGap = 3.0;         // seconds between two effect cues: each must end within it
constexpr double kSilent = 2e-4;     // RMS of a window that counts as silent
constexpr double kAudible = 2e-3;    // RMS a sound must reach in its first second
// The control frame (two ticks of 256 frames): cue times on it start sounds on a whole frame.
constexpr double kControlFrame = 512.0 / kRate;

using Render = StereoFrames;

const BankImage& Bank(const std::string& stem) {
  for (const BankImage& bank : BankContent::Get().banks()) {
    if (bank.stem == stem) return bank;
  }
  ADD_FAILURE() << "no bank " << stem;
  return BankContent::Get().banks().front();
}

// The cues of a bank that play one of its sounds (rather than only steer others, as the big
// events' cues do in the banks they duck): their target script sends a command.
std::vector<std::string> SoundingCues(const BankImage& bank) {
  std::map<std::string, std::string> scripts;
  std::vector<std::pair<std::string, std::string>> cues;
  std::istringstream in(bank.source_text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string op, name, word, rest;
    if (!(words >> op >> name >> word)) continue;
    std::getline(words, rest);
    if (op == "script") scripts[name] = rest;
    if (op == "cue") cues.emplace_back(name, rest.substr(rest.find_first_not_of(' ')));
  }
  std::vector<std::string> names;
  for (const auto& [cue, target] : cues) {
    if (scripts[target].find("send_command") != std::string::npos) names.push_back(cue);
  }
  return names;
}

// The cues that start a bed (bank B also answers the big events' cues, to duck the music).
std::set<std::string> MusicCues() {
  std::set<std::string> names;
  std::istringstream in(Bank("bank_b").source_text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string op, name, target_word, target;
    if (words >> op >> name >> target_word >> target && op == "cue" &&
        target.rfind("start_bed", 0) == 0) {
      names.insert(name);
    }
  }
  return names;
}

audio_render::Options Options(const std::string& stem, double seconds) {
  audio_render::Options options;
  options.image = (BankContent::Get().audio_folder() / (stem + ".aob")).string();
  options.dataset = BankContent::Get().audio_folder().string();
  options.seconds = seconds;
  return options;
}

// The render from the moment the output's peak limiter lets its first frame go: every sound
// where its cue's time puts it (the limiter passes what piles nothing up unchanged, only later).
Render RenderBank(const audio_render::Options& options) {
  std::string error;
  Render r{audio_render::RenderOffline(options, &error)};
  EXPECT_FALSE(r.frames.empty()) << error;
  const size_t late = std::min<size_t>(2 * title::kPeakLimiterDelay, r.frames.size());
  r.frames.erase(r.frames.begin(), r.frames.begin() + static_cast<std::ptrdiff_t>(late));
  return r;
}

// A bank's sounding cues but its music, in the bank's order.
std::vector<std::string> EffectCues(const BankImage& bank, const std::set<std::string>& music) {
  std::vector<std::string> cues;
  for (const std::string& cue : SoundingCues(bank)) {
    if (!music.count(cue)) cues.push_back(cue);
  }
  return cues;
}

// The cues rendered one after another, cue k at kGap * k (plus a control frame).
Render RenderApart(const std::string& stem, const std::vector<std::string>& cues) {
  audio_render::Options options = Options(stem, kGap * static_cast<double>(cues.size()));
  for (size_t k = 0; k < cues.size(); ++k) {
    options.cues.push_back({cues[k], kGap * static_cast<double>(k) + kControlFrame});
  }
  return RenderBank(options);
}

// A bank's effect cues rendered apart, once per process: the suite's checks of every effect read
// the same render.
const Render& EffectsApart(const BankImage& bank) {
  static std::map<std::string, Render> renders;
  auto it = renders.find(bank.stem);
  if (it == renders.end()) {
    it = renders.emplace(bank.stem, RenderApart(bank.stem, EffectCues(bank, MusicCues()))).first;
  }
  return it->second;
}

// A sound shaped at both ends: its first sample is no step from the silence before it (a tenth
// of the level its first 20 ms reach at most), and its last millisecond before the silence after
// it is below -60 dBFS (a fade, not a cut).
void ExpectShaped(const Render& r, double from, double seconds) {
  const size_t begin = static_cast<size_t>(from * kRate);
  const size_t end = std::min(static_cast<size_t>((from + seconds) * kRate), r.frames.size() / 2);
  auto level = [&](size_t i) {
    return std::fmax(std::fabs(r.frames[2 * i]), std::fabs(r.frames[2 * i + 1]));
  };
  size_t first = begin, last = end;
  while (first < end && level(first) == 0.0f) ++first;
  while (last > first && level(last - 1) == 0.0f) --last;
  ASSERT_LT(first, last) << "no sound";
  float onset = 0.0f;
  for (size_t i = first; i < std::min(first + 960, last); ++i) onset = std::fmax(onset, level(i));
  EXPECT_LE(level(first), 0.1f * onset) << "the sound starts with a step";
  const size_t ms = static_cast<size_t>(kRate / 1000.0);
  const double tail_from = static_cast<double>(last > first + ms ? last - ms : first) / kRate;
  EXPECT_LT(r.Rms(tail_from, 0.001), 1e-3) << "the sound ends in a cut";
}

// The longest run of whole milliseconds from `from` on whose level falls 40 dB under the
// stretch's own: a bed's gap.
double LongestGapMs(const Render& r, double from, double seconds) {
  const double floor = 0.01 * r.Rms(from, seconds);
  int run = 0, longest = 0;
  for (double t = from; t + 0.001 <= from + seconds; t += 0.001) {
    run = r.Rms(t, 0.001) < floor ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class BankRender : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(BankContent::Get().error(), ""); }
};

TEST_F(BankRender, EveryEffectCueSoundsStaysBelowClippingAndEnds) {
  const std::set<std::string> music = MusicCues();
  int heard = 0;
  for (const BankImage& bank : BankContent::Get().banks()) {
    if (bank.stem == "master" || bank.stem == "bank_b") continue;
    const std::vector<std::string> cues = EffectCues(bank, music);
    const Render& r = EffectsApart(bank);
    for (float v : r.frames) {
      ASSERT_TRUE(std::isfinite(v)) << bank.stem;
      ASSERT_LT(std::fabs(v), 1.0f) << bank.stem << " clips";
    }
    for (size_t k = 0; k < cues.size(); ++k) {
      SCOPED_TRACE(bank.stem + " " + cues[k]);
      const double at = kGap * static_cast<double>(k);
      EXPECT_GT(r.Rms(at, 1.0), kAudible) << "the cue makes no sound";
      EXPECT_LT(r.Rms(at + kGap - 0.15, 0.15), kSilent) << "the sound does not end";
      ExpectShaped(r, at, kGap);
      ++heard;
    }
  }
  EXPECT_GT(heard, 90);  // the banks hold the game's effects, not a handful
}

// No cue is a test tone: none keeps more than 80 % of its energy in one partial. Nor does any
// buzz: no partial folded back from past half the rate comes within 40 dB of the cue's
// strongest, and no sample jumps further from the one before than 1.2 times the cue's peak (the
// edge of a wave drawn with hard corners jumps twice its height).
TEST_F(BankRender, EveryEffectCueIsSeveralCleanPartialsWithoutSteps) {
  const std::set<std::string> music = MusicCues();
  for (const BankImage& bank : BankContent::Get().banks()) {
    if (bank.stem == "master" || bank.stem == "bank_b") continue;
    for (const std::string& cue : SoundingCues(bank)) {
      if (music.count(cue)) continue;
      SCOPED_TRACE(bank.stem + " " + cue);
      audio_render::Options options = Options(bank.stem, kGap);
      options.cues.push_back({cue, kControlFrame});
      const Render r = RenderBank(options);
      const std::vector<double> spectrum = loudness::Spectrum(r.frames);
      const double share = loudness::StrongestPartialShare(spectrum);
      const double aliased = loudness::AliasedPartialDb(spectrum);
      float peak = 0.0f, step = 0.0f;
      for (size_t i = 2; i < r.frames.size(); ++i) {
        peak = std::fmax(peak, std::fabs(r.frames[i]));
        step = std::fmax(step, std::fabs(r.frames[i] - r.frames[i - 2]));
      }
      std::printf("%s %s: %.0f %% in one partial, folded partial %.1f dB, step %.2f x peak\n",
                  bank.stem.c_str(), cue.c_str(), 100.0 * share, std::fmax(aliased, -99.0),
                  step / peak);
      EXPECT_LE(share, 0.8) << cue << " is one partial";
      EXPECT_LE(aliased, -40.0) << cue << " buzzes";
      EXPECT_LE(step, 1.2f * peak) << cue << " jumps";
    }
  }
}

TEST_F(BankRender, EveryMusicCueStartsALoopingBedThatReplacesTheLastOne) {
  for (const std::string& cue : MusicCues()) {
    SCOPED_TRACE(cue);
    audio_render::Options options = Options("bank_b", 68.0);
    options.cues.push_back({cue, 4 * kControlFrame});
    const Render r = RenderBank(options);
    for (double t = 0.5; t < 67.5; t += 1.0) {
      EXPECT_GT(r.Rms(t, 1.0), kAudible) << "silent at " << t << " s";
    }
    // A 64-second bed: the stretch 64 s on is the same music again.
    EXPECT_GT(SnrDb(r.Left(1.0, 2.0), r.Left(65.0, 2.0)), 20.0) << "the bed does not loop";
    // Stereo (voices placed across the field), and no gap at a bar's end or the loop's seam.
    EXPECT_GE(r.SideOverMidDb(), -20.0);
    EXPECT_LE(LongestGapMs(r, 0.5, 67.0), 5.0);
    float peak = 0.0f;
    for (float v : r.frames) peak = std::fmax(peak, std::fabs(v));
    EXPECT_LT(peak, 0.9f);
  }
  // A second music cue stops the first bed: what follows is the second bed alone.
  audio_render::Options both = Options("bank_b", 8.0), alone = Options("bank_b", 4.0);
  both.cues = {{"music_mode_0", 4 * kControlFrame}, {"music_mode_3", 204 * kControlFrame}};
  alone.cues = {{"music_mode_3", 4 * kControlFrame}};
  const Render a = RenderBank(both), b = RenderBank(alone);
  EXPECT_GT(SnrDb(b.Left(0.5, 3.0), a.Left(0.5 + 200 * kControlFrame, 3.0)), 30.0);

  // The leave cue after a game starts the front end's bed; over a front-end bed that already
  // plays (the intro handing over to the menus) it lets it play on.
  audio_render::Options front = Options("bank_b", 6.0), game_then_leave = Options("bank_b", 6.0),
                        front_then_leave = Options("bank_b", 6.0);
  front.cues = {{"frontend_music", 4 * kControlFrame}};
  game_then_leave.cues = {{"music_mode_0", 4 * kControlFrame}, {"game_leave", 282 * kControlFrame}};
  front_then_leave.cues = {{"frontend_music", 4 * kControlFrame},
                           {"game_leave", 282 * kControlFrame}};
  const Render f = RenderBank(front), g = RenderBank(game_then_leave);
  EXPECT_GT(SnrDb(f.Left(0.5, 2.0), g.Left(0.5 + 278 * kControlFrame, 2.0)), 30.0);
  EXPECT_EQ(RenderBank(front_then_leave).frames, f.frames);
}

// Controls set while a bed plays reshape it: the same stretch of music after the change, against
// a render without it.
TEST_F(BankRender, VolumePauseAndTimeLeftShapeTheMusic) {
  struct Case {
    const char* what;
    std::vector<audio_render::ScheduledControl> controls;
    double ratio_low, ratio_high;  // RMS at 2.5 to 4.5 s over the same without the change
  } cases[] = {
      {"music volume at its default", {{"music_volume", 1.0f, 2.0}}, 0.95, 1.05},
      {"music volume off", {{"music_volume", 0.0f, 2.0}}, 0.0, 0.01},
      {"paused ducks", {{"paused", 1.0f, 2.0}}, 0.3, 0.4},
      {"time running out adds tension", {{"time_left", 5.0f, 2.0}}, 1.05, 3.0},
      {"a wave running out adds tension", {{"wave_time_left", 2.0f, 2.0}}, 1.05, 3.0},
      {"a long time left adds none", {{"time_left", 60.0f, 2.0}}, 0.95, 1.05},
  };
  audio_render::Options plain = Options("bank_b", 4.5);
  plain.cues.push_back({"music_mode_1", 4 * kControlFrame});
  const double unchanged = RenderBank(plain).Rms(2.5, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audio_render::Options options = plain;
    options.controls = c.controls;
    const Render r = RenderBank(options);
    const double ratio = r.Rms(2.5, 2.0) / unchanged;
    EXPECT_GE(ratio, c.ratio_low);
    EXPECT_LE(ratio, c.ratio_high);
  }
}

TEST_F(BankRender, TheShipsSoundsComeFromWhereTheFirstPlayerIs) {
  struct Case {
    const char* what;
    float x;
    double left_over_right_low, left_over_right_high;
  } cases[] = {
      {"at the left wall", -500.0f, 1.5, 100.0},
      {"in the middle", 0.0f, 0.99, 1.01},
      {"at the right wall", 500.0f, 0.01, 0.3},
      {"past the right wall: no further than at it", 2000.0f, 0.05, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audio_render::Options options = Options("bank_1", 1.0);
    options.controls = {{"player_x", c.x, 0.0}};
    options.cues = {{"player_shot", 0.1}, {"bomb", 0.2}};
    const Render r = RenderBank(options);
    double left = 0.0, right = 0.0;
    for (size_t i = 0; i + 1 < r.frames.size(); i += 2) {
      left += double{r.frames[i]} * r.frames[i];
      right += double{r.frames[i + 1]} * r.frames[i + 1];
    }
    ASSERT_GT(left + right, 0.0);
    const double ratio = std::sqrt(left / right);
    EXPECT_GE(ratio, c.left_over_right_low);
    EXPECT_LE(ratio, c.left_over_right_high);
  }
}

TEST_F(BankRender, BankThreesBeatPulsesTwiceASecondFromEachMusicCue) {
  test::TempDir dir;
  audio_render::Options options = Options("bank_3", 4.0);
  options.cues.push_back({"music_mode_2", 1.0});
  options.trace.push_back({"beat", 0});  // the op that output beat_level reads
  options.out = (dir / "beat.wav").string();
  options.trace_out = (dir / "beat.csv").string();
  RenderBank(options);
  // "frame,seconds,name,port,value": the seconds at which the level jumps to a beat.
  std::vector<double> beats;
  double before = 0.0;
  std::istringstream csv(ReadFile(dir / "beat.csv"));
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::vector<std::string> cells;
    std::istringstream cell_in(line);
    for (std::string cell; std::getline(cell_in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 5u) << line;
    const double value = std::stod(cells[4]);
    if (value > 0.5 && before <= 0.5) beats.push_back(std::stod(cells[1]));
    before = value;
  }
  ASSERT_GE(beats.size(), 5u);
  EXPECT_NEAR(beats[0], 1.0, 0.03) << "no beat before the music starts; the first is the cue";
  for (size_t k = 1; k < beats.size(); ++k) EXPECT_NEAR(beats[k] - beats[k - 1], 0.5, 0.02);
}

// Every control the game sets reaches a sound: rendered with the control set before the cue,
// against the same render at the control's default. Levels change the loudness by their curve's
// factor; pitches leave the loudness near where it was but change the waveform.
TEST_F(BankRender, EveryGameControlReachesAnAudibleChange) {
  enum Change { kLevel, kPitch };
  struct Case {
    const char* control;
    float value;
    const char* bank;
    const char* cue;
    Change change;
    double ratio_low, ratio_high;  // RMS with the control over RMS at its default
  } cases[] = {
      {"player_speed", 1.0f, "bank_1", "player_shot", kPitch, 0.7, 1.4},
      {"player_y", 400.0f, "bank_1", "player_shot", kLevel, 0.55, 0.65},
      {"darter_count", 30.0f, "bank_2", "enemy_kill", kLevel, 0.45, 0.55},
      {"blast_hits", 10.0f, "bank_2", "enemy_kill", kLevel, 0.35, 0.45},
      {"best_side_statistic", 10.0f, "bank_3", "wave_start", kPitch, 0.7, 1.4},
      {"zone_distance", 400.0f, "bank_4", "zone_built", kLevel, 0.45, 0.55},
      {"best_score", 1e6f, "bank_5", "game_over_winner", kLevel, 1.55, 1.75},
      {"stage", 20.0f, "bank_6", "stage_begin", kPitch, 0.7, 1.4},
      {"mode_value", 1.0f, "bank_a", "menu_select", kLevel, 0.55, 0.65},
      {"enemy_count", 200.0f, "bank_b", "music_mode_1", kLevel, 1.05, 3.0},
      {"rivals_slowed", 1.0f, "bank_b", "music_mode_1", kLevel, 0.55, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const bool music = std::string(c.bank) == "bank_b";
    audio_render::Options options = Options(c.bank, music ? 3.0 : 2.0);
    options.cues = {{c.cue, 4 * kControlFrame}};
    const Render plain = RenderBank(options);
    options.controls = {{c.control, c.value, 0.0}};
    const Render shaped = RenderBank(options);
    // An effect over its first half second (a short one's level, not diluted by silence).
    const double from = music ? 1.0 : 0.0, seconds = music ? 2.0 : 0.5;
    ASSERT_GT(plain.Rms(from, seconds), kAudible) << c.cue << " sounds";
    const double ratio = shaped.Rms(from, seconds) / plain.Rms(from, seconds);
    EXPECT_GE(ratio, c.ratio_low);
    EXPECT_LE(ratio, c.ratio_high);
    if (c.change == kPitch) {
      EXPECT_LT(SnrDb(plain.Left(from, seconds), shaped.Left(from, seconds)), 10.0)
          << "the retuned sound is another waveform";
    }
  }
}

// Deaths vary as the bank's other repeated events do: a run of them is not one sample played
// again and again, yet each is the same event at about the same loudness.
TEST_F(BankRender, EachDeathSoundsDifferentFromTheLast) {
  constexpr double kApart = 282 * kControlFrame;  // three seconds on whole control frames
  audio_render::Options options = Options("bank_1", 4 * kApart);
  for (int k = 0; k < 4; ++k) options.cues.push_back({"player_death", 4 * kControlFrame + k * kApart});
  const Render r = RenderBank(options);
  for (int k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    const double before = 4 * kControlFrame + (k - 1) * kApart, at = before + kApart;
    const double snr = SnrDb(r.Left(before, 2.0), r.Left(at, 2.0));
    std::printf("death %d against the one before: %.1f dB alike, %+.1f dB louder\n", k, snr,
                20.0 * std::log10(r.Rms(at, 2.0) / r.Rms(before, 2.0)));
    EXPECT_LT(snr, 10.0) << "the same death again";
    EXPECT_NEAR(r.Rms(at, 2.0) / r.Rms(before, 2.0), 1.0, 0.3);
  }
}

// Every ship's death is heard, however soon after another (a blast takes several in a
// four-player game), and from where that ship died: a death a tenth of a second after one at the
// left wall starts a sound of its own, at the right. The later death is the difference between
// the render with both and the render with the first alone.
TEST_F(BankRender, EveryShipsDeathIsHeardFromWhereItDied) {
  constexpr double kAt = 4 * kControlFrame, kApart = 10 * kControlFrame;  // 0.107 s
  auto render = [](std::vector<std::pair<float, double>> deaths) {
    audio_render::Options options = Options("bank_1", 2.0);
    for (const auto& [x, t] : deaths) {
      options.controls.push_back({"event_x", x, t - kControlFrame});
      options.cues.push_back({"player_death", t});
    }
    return RenderBank(options);
  };
  const Render first = render({{-500.0f, kAt}});
  const Render both = render({{-500.0f, kAt}, {500.0f, kAt + kApart}});
  Render second;
  second.frames.resize(both.frames.size());
  for (size_t i = 0; i < both.frames.size(); ++i) second.frames[i] = both.frames[i] - first.frames[i];
  auto left_over_right = [](const Render& r, double from, double seconds) {
    double left = 0.0, right = 0.0;
    const std::vector<float> s = loudness::Slice(r.frames, from, seconds);
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      left += double{s[i]} * s[i];
      right += double{s[i + 1]} * s[i + 1];
    }
    return std::sqrt(left / std::max(right, 1e-30));
  };
  ASSERT_GT(first.Rms(kAt, 0.5), kAudible);
  EXPECT_GT(left_over_right(first, kAt, 1.0), 3.0) << "a death at the left wall is not at the left";
  EXPECT_LT(second.Rms(kAt, kApart - 0.005), kSilent) << "the later death sounds before its cue";
  EXPECT_GT(second.Rms(kAt + kApart, 0.5), 0.5 * first.Rms(kAt, 0.5))
      << "a death a tenth of a second after another is not heard";
  EXPECT_LT(left_over_right(second, kAt + kApart, 1.0), 1.0 / 3.0)
      << "a death at the right wall is not at the right";
}

// Where the ships' sounds pile up in a game (four deaths, each on a control frame of its own so
// each sounds, and two bombs within two game frames, over four ships' fire; at the top effects
// volume and the master's weight for the ship's sounds, 2.6) the device's true peak stays at
// -3 dBTP or under: the output's limiter holds it.
TEST_F(BankRender, PileUpsOfTheShipsSoundsHoldTheirTruePeak) {
  constexpr double kFrame = 1.0 / 60.0, kAt = 48 * kControlFrame;
  audio_render::Options options = Options("bank_1", 2.5);
  options.controls.push_back({"sfx_volume", 2.6f, 0.0});
  for (double t = 0.1; t < 1.2; t += 7 * kFrame) {
    for (const char* shot : {"player_shot_look_1", "player_shot_look_2", "player_shot_look_3",
                             "player_shot_look_4"}) {
      options.cues.push_back({shot, t});
    }
  }
  const float sides[] = {-500.0f, -150.0f, 150.0f, 500.0f};
  for (int k = 0; k < 4; ++k) {
    // Each ship's place with its death: the death's script reads it at the next control frame.
    const double t = kAt + k * kControlFrame;
    options.controls.push_back({"event_x", sides[k], t});
    options.cues.push_back({"player_death", t});
  }
  options.cues.push_back({"bomb", kAt});
  options.cues.push_back({"bomb", kAt + 0.01});
  const Render r = RenderBank(options);
  const double peak = loudness::TruePeakDb(r.frames);
  std::printf("four deaths and two bombs over four ships' fire: true peak %.2f dBTP\n", peak);
  EXPECT_LE(peak, -3.0);
  EXPECT_GT(r.Rms(kAt, 0.5), 0.1) << "the pile-up is not loud";
}

// A small speaker plays little under 200 Hz: the cues that were thumps there (no bomb left, a
// wall) keep most of their loudness through a 200 Hz high-pass. Every effect cue's loss is
// printed; these two are held to it.
TEST_F(BankRender, ThumpsAreHeardThroughASmallSpeaker) {
  const std::map<std::string, double> held = {{"bomb_empty", 6.0}, {"wall_contact", 6.0}};
  const std::set<std::string> music = MusicCues();
  size_t checked = 0;
  for (const BankImage& bank : BankContent::Get().banks()) {
    if (bank.stem == "master" || bank.stem == "bank_b") continue;
    const std::vector<std::string> cues = EffectCues(bank, music);
    const Render& r = EffectsApart(bank);
    for (size_t k = 0; k < cues.size(); ++k) {
      const std::vector<float> alone = loudness::Slice(r.frames, kGap * static_cast<double>(k), kGap);
      const double full = loudness::Integrated(alone);
      const double loss = full - loudness::Integrated(loudness::HighPass(alone, 200.0));
      std::printf("%s %s: %.1f LUFS, through a 200 Hz high-pass %.1f LU less\n", bank.stem.c_str(),
                  cues[k].c_str(), full, loss);
      if (auto limit = held.find(cues[k]); limit != held.end()) {
        EXPECT_LE(loss, limit->second) << cues[k];
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, held.size()) << "a held cue was not found";
}

TEST_F(BankRender, TwoRunsGiveTheSameSamples) {
  audio_render::Options options = Options("bank_1", 2.0);
  options.cues = {{"player_shot", 0.1}, {"bomb", 0.3}, {"player_death", 1.0}};
  const Render first = RenderBank(options), second = RenderBank(options);
  EXPECT_EQ(first.frames, second.frames);
}

}  // namespace
}  // namespace prismora::test
