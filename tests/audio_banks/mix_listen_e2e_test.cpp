// The game's mix as a player hears it, measured the way a loudness meter reads it
// (tests/audio_banks/loudness.h). Captures rendered in lockstep with the frames (the null graphics
// device, pacing off, the virtual clock): a scripted mode-0 game in the world harness (circling,
// steady fire, bombs, deaths and respawns, ended by the game-over command), the same game's
// effects alone, the same timeline in mode 1 (which ends in the ship's last death), two held-out
// mode-0 games that bomb over steady fire at the arena's sides, a four-player game and the front
// end's menus in the real program, the four-player game again with rings of enemies spawned
// round the leading ship every few seconds (the kills, absorbs and deaths piling up); the music
// beds rendered from bank B; and one recording through the real-time output that ends with the
// program's quit. Two runs of the game's timeline capture the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/audio/support/signal_measures.h"
#include "tests/audio_banks/bank_content.h"
#include "tests/audio_banks/loudness.h"
#include "tests/audio_banks/stereo_frames.h"
#include "tests/support/e2e.h"
#include "tools/audio_render/audio_render.h"

namespace prismora::test {
namespace {

namespace lu = loudness;

// The game's timeline: Start claims the game at frame 60; the command ends it at frame 4020
// (67 s); the run ends after the end sounds have played out in the game-over hold.
constexpr int kCommandFrame = 4020;
constexpr int kExitFrame = 4300;
constexpr double kPlayFrom = 62.0 / 60.0;
constexpr double kPlayTo = kCommandFrame / 60.0;
constexpr double kWindow = 10.0;
// The four-player game is under way from about frame 300; the menus from about frame 130. The
// same pad timeline in mode 1 ends in the ship's last death at about 40 s.
constexpr int kFourExitFrame = 2760;
constexpr double kFourPlayFrom = 300.0 / 60.0;
constexpr int kModeOneExitFrame = 3000;
constexpr int kMenusExitFrame = 2700;
// Rings of enemies round the leading ship, from frame 420 every 2.5 seconds: four ships firing
// into them pile dozens of kills into half a second.
constexpr int kRingsFrom = 420, kRingsEvery = 150, kRingsUntil = 2600;
// Two held-out timelines, mode-0 games that bomb over steady fire at the arena's sides, played to
// frame 1900: the first (listen-held-out.txt) was not used while setting the mix (it found the
// bomb at a side wall 2.6 dB under full scale), the second (listen-held-out-b.txt) was written
// after the mix was set.
const char* const kHeldOut[] = {"listen-held-out.txt", "listen-held-out-b.txt"};
constexpr int kHeldOutExitFrame = 1960;
constexpr double kHeldOutPlayTo = 1900.0 / 60.0;

// Cue ids the checks look for (audio/cues/cue_ids.h).
constexpr int kCueGameOver = 1, kCueEnemyKill = 2, kCuePlayerDeath = 4, kCueBomb = 6, kCueShieldWarning = 8,
              kCueGameOverHit = 37;
constexpr int kCueMenuMove = 22, kCueMenuBack = 23, kCueMenuSelect = 24;

double Db(double x) { return 20.0 * std::log10(std::fmax(x, 1e-12)); }

using Capture = StereoFrames;

// The data chunk of a 16-bit stereo WAV the capture writes; empty when it is not one.
Capture ReadCapture(const std::string& bytes) {
  Capture c;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return c;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      c.frames.resize(count);
      for (size_t i = 0; i < count; ++i) {
        int16_t v = 0;
        std::memcpy(&v, bytes.data() + at + 8 + 2 * i, 2);
        c.frames[i] = static_cast<float>(v) / 32768.0f;
      }
      return c;
    }
    at += 8 + size + (size & 1);
  }
  return c;
}

struct Listen {
  RunResult result;
  std::string bytes;
  Capture capture;
  // Each cue's moments in seconds of the capture ("cue N at sample S" of a lockstep run).
  std::map<int, std::vector<double>> cues;
};

// One lockstep run of a pad timeline into a capture.
Listen RunListen(const std::string& program, const std::string& fixture, int exit_frame,
                 const std::filesystem::path& wav, std::vector<std::string> extra = {}) {
  RunOptions options;
  options.program = program;
  // A hang guard sized for the ci build; unoptimised builds take their work factor longer.
  options.timeout = std::chrono::seconds(900) * kBuildWorkFactor;
  options.args = {"--gpu_plugin=",
                  "--frame_pacing=false",
                  "--virtual_clock=true",
                  "--log_level=debug",
                  "--input_replay=" + std::string(PRISMORA_TEST_DATA_DIR) +
                      "/audio_banks/fixtures/" + fixture,
                  "--exit_after_frames=" + std::to_string(exit_frame),
                  "--audio_capture_wav=" + wav.string()};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  Listen listen;
  listen.result = RunProgram(options);
  listen.bytes = ReadFile(wav);
  listen.capture = ReadCapture(listen.bytes);
  return listen;
}

// Each cue's moments from a lockstep run's log.
void ReadCues(Listen* listen) {
  const std::regex line(R"(\] cue (\d+) at sample (\d+))");
  std::istringstream in(listen->result.log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line)) {
      listen->cues[std::stoi(m[1].str())].push_back(std::stod(m[2].str()) / lu::kRate);
    }
  }
}

// Every lockstep capture of the checks, run side by side once per test program.
struct Captures {
  Listen game, again, effects, four, menus, mode_one, rings;
  Listen held_out[2];
};

const Captures& Get() {
  static TempDir dir;
  static const Captures captures = [] {
    const std::string game_over = "--run_command=player_cmd_game_over@" +
                                  std::to_string(kCommandFrame);
    auto game = [&](const char* name, std::vector<std::string> extra) {
      extra.push_back(game_over);
      return std::async(std::launch::async, RunListen, WORLD_HARNESS_EXE, "listen-mode0.txt",
                        kExitFrame, dir / name, extra);
    };
    auto real = [&](const char* fixture, int frames, const char* name,
                    std::vector<std::string> extra = {}) {
      return std::async(std::launch::async, RunListen, ProgramPath().string(), fixture, frames,
                        dir / name, extra);
    };
    std::string rings = "--run_command=";
    for (int frame = kRingsFrom; frame <= kRingsUntil; frame += kRingsEvery) {
      rings += (frame == kRingsFrom ? "" : ",") + std::string("test_spawn_rings_around_lead@") +
               std::to_string(frame);
    }
    auto mode_one = std::async(std::launch::async, RunListen, WORLD_HARNESS_EXE,
                               "listen-mode0.txt", kModeOneExitFrame, dir / "mode1.wav",
                               std::vector<std::string>{"--run_command=harness_mode_1"});
    std::future<Listen> held_out[2];
    for (int k = 0; k < 2; ++k) {
      held_out[k] = std::async(std::launch::async, RunListen, WORLD_HARNESS_EXE, kHeldOut[k],
                               kHeldOutExitFrame, dir / kHeldOut[k], std::vector<std::string>{});
    }
    auto first = game("game.wav", {});
    auto second = game("again.wav", {});
    auto effects = game("effects.wav", {"--set_var=audio_music_mute=1"});
    auto four = real("listen-four.txt", kFourExitFrame, "four.wav");
    auto menus = real("listen-menus.txt", kMenusExitFrame, "menus.wav");
    auto rings_game = real("listen-four.txt", kFourExitFrame, "rings.wav", {rings});
    Captures all{first.get(),    second.get(),    effects.get(),
                 four.get(),     menus.get(),     mode_one.get(),
                 rings_game.get(), {held_out[0].get(), held_out[1].get()}};
    // The logs are read here, on one thread: compiling a regex fills the locale's shared table
    // of narrowed characters, which the runs' threads would write side by side.
    for (Listen* listen : {&all.game, &all.again, &all.effects, &all.four, &all.menus,
                           &all.mode_one, &all.rings, &all.held_out[0], &all.held_out[1]}) {
      ReadCues(listen);
    }
    return all;
  }();
  return captures;
}

void ExpectRan(const Listen& listen, int exit_frame) {
  EXPECT_EQ(listen.result.exit_status, 0) << listen.result.Describe();
  ASSERT_TRUE(listen.result.LogHas("rendered in lockstep with the frames"))
      << listen.result.Describe();
  // 800 samples a frame, in whole passes of 256: the run's last pass is due at its last frame
  // (or the one before, when the program stops before the frame that renders it).
  const size_t frames = listen.capture.frames.size() / 2;
  ASSERT_LE(frames, static_cast<size_t>(exit_frame * 800 / 256 * 256));
  ASSERT_GE(frames, static_cast<size_t>((exit_frame - 1) * 800 / 256 * 256));
}

std::vector<float> Span(const Capture& c, double from, double to) {
  return lu::Slice(c.frames, from, to - from);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? lu::kSilence : v[v.size() / 2];
}

TEST(MixListen, AMinuteOfPlayIsLevelStereoUnclippedAndEndsWithItsEndSounds) {
  const Captures& all = Get();
  ExpectRan(all.game, kExitFrame);
  ExpectRan(all.again, kExitFrame);
  EXPECT_TRUE(all.game.bytes == all.again.bytes) << "two runs of one timeline differ";
  const Capture& c = all.game.capture;

  // Loudness: every 10-second window of play (a second apart) within -29 to -17 dBFS: no
  // stretch drops out or blares, with room between the quiet ones and the big events.
  for (double from = kPlayFrom; from + kWindow <= kPlayTo; from += 1.0) {
    const double level = Db(c.Rms(from, kWindow));
    EXPECT_GE(level, -29.0) << "window from " << from << " s";
    EXPECT_LE(level, -17.0) << "window from " << from << " s";
  }
  EXPECT_GE(c.SideOverMidDb(), -20.0) << "the mix is all but mono";

  // The game-over command plays both end sounds, and they are heard over the hold.
  EXPECT_TRUE(all.game.result.LogHas("frame " + std::to_string(kCommandFrame) + ": end sequence"))
      << all.game.result.Describe();
  for (const char* cue : {"] cue 1\n", "] cue 37\n"}) {
    EXPECT_NE(all.game.result.log.find(cue), std::string::npos) << cue;
  }
  EXPECT_GT(Db(c.Rms(kCommandFrame / 60.0, 1.0)), -30.0) << "the end sounds are silent";
}

TEST(MixListen, EveryCaptureKeepsItsTruePeakThreeDecibelsBelowFullScale) {
  const Captures& all = Get();
  ExpectRan(all.four, kFourExitFrame);
  ExpectRan(all.menus, kMenusExitFrame);
  ExpectRan(all.effects, kExitFrame);
  ExpectRan(all.mode_one, kModeOneExitFrame);
  ExpectRan(all.rings, kFourExitFrame);
  for (const Listen& held_out : all.held_out) ExpectRan(held_out, kHeldOutExitFrame);
  EXPECT_TRUE(all.mode_one.result.LogHas(": end sequence")) << "mode 1 did not end in its time";
  // The rings make the pile-ups the capture is there for: dozens of kills in some half second.
  const auto found = all.rings.cues.find(kCueEnemyKill);
  ASSERT_NE(found, all.rings.cues.end()) << "no kill in the rings";
  const std::vector<double>& kills = found->second;
  size_t most = 0;
  for (size_t k = 0, j = 0; k < kills.size(); ++k) {
    while (kills[k] - kills[j] > 0.5) ++j;
    most = std::max(most, k - j + 1);
  }
  std::printf("four players firing into rings: %zu kills, at most %zu in half a second\n",
              kills.size(), most);
  EXPECT_GE(most, 24u) << "the rings did not pile kills up";
  const std::pair<const char*, const Listen*> captures[] = {
      {"one player", &all.game}, {"effects alone", &all.effects}, {"four players", &all.four},
      {"menus", &all.menus}, {"mode 1 to its last death", &all.mode_one},
      {"held out: bombs over steady fire", &all.held_out[0]},
      {"second held out: bombs over steady fire", &all.held_out[1]},
      {"four players firing into rings of enemies", &all.rings}};
  for (const auto& [what, listen] : captures) {
    const double peak = lu::TruePeakDb(listen->capture.frames);
    std::printf("%s: true peak %.2f dBTP, integrated %.1f LUFS\n", what, peak,
                lu::Integrated(listen->capture.frames));
    EXPECT_LE(peak, -3.0) << what;
  }
}

// How far each of the cues' moments rises over the play's usual loudness: the loudest 400 ms
// that starts within the event's first second, over the median short-term loudness of the play
// [from, to). Prints the median, the loudness range and each event.
struct Rise {
  int cue;
  double at, over;
};
std::vector<Rise> Rises(const char* what, const Listen& listen, double from, double to,
                        const std::vector<int>& cues, double* range) {
  const Capture& c = listen.capture;
  const double median = Median(lu::ShortTerm(Span(c, from, to)));
  const std::vector<double> momentary = lu::Momentary(c.frames);
  *range = lu::Range(Span(c, from, to));
  std::printf("%s: median short-term %.1f LUFS, loudness range %.1f LU\n", what, median, *range);
  std::vector<Rise> rises;
  for (int cue : cues) {
    auto found = listen.cues.find(cue);
    if (found == listen.cues.end()) {
      ADD_FAILURE() << what << ": cue " << cue << " never played";
      continue;
    }
    for (double at : found->second) {
      if (at < from || at > to) continue;
      double loudest = lu::kSilence;
      for (size_t k = 0; k < momentary.size(); ++k) {
        if (lu::StartOf(k) >= at - 0.1 && lu::StartOf(k) <= at + 1.0) {
          loudest = std::max(loudest, momentary[k]);
        }
      }
      std::printf("%s: cue %d at %.2f s: %+.1f LU over the median\n", what, cue, at,
                  loudest - median);
      rises.push_back({cue, at, loudest - median});
    }
  }
  return rises;
}

// Bombs, deaths and the game's end rise well over the game's usual loudness, with one player and
// with four (where ships die together and the mix follows another ship), and over steady fire on
// the held-out timelines; and a game has a range of loudness a listener hears as quiet and loud
// stretches.
TEST(MixListen, BigEventsStandOutAndTheGameHasARangeOfLoudness) {
  const Captures& all = Get();
  ExpectRan(all.game, kExitFrame);
  ExpectRan(all.four, kFourExitFrame);
  for (const Listen& held_out : all.held_out) ExpectRan(held_out, kHeldOutExitFrame);
  struct Game {
    const char* what;
    const Listen* listen;
    double from, to;
    std::vector<int> cues;
    size_t events;
    double range;  // the least loudness range
  };
  const Game games[] = {
      {"one player", &all.game, kPlayFrom, kPlayTo,
       {kCueBomb, kCuePlayerDeath, kCueGameOver, kCueGameOverHit}, 4, 5.0},
      {"four players", &all.four, kFourPlayFrom, kFourExitFrame / 60.0,
       {kCueBomb, kCuePlayerDeath}, 4, 5.0},
      {"held out", &all.held_out[0], kPlayFrom, kHeldOutPlayTo, {kCueBomb}, 3, 0.0},
      {"second held out", &all.held_out[1], kPlayFrom, kHeldOutPlayTo, {kCueBomb}, 3, 0.0},
  };
  for (const Game& game : games) {
    SCOPED_TRACE(game.what);
    double range = 0.0;
    const std::vector<Rise> rises =
        Rises(game.what, *game.listen, game.from, game.to, game.cues, &range);
    EXPECT_GE(range, game.range);
    for (const Rise& rise : rises) {
      EXPECT_GE(rise.over, 8.0) << "cue " << rise.cue << " at " << rise.at << " s";
    }
    EXPECT_GE(rises.size(), game.events);
  }
}

// Effects come from where they happen: the effects alone use the stereo field.
TEST(MixListen, EffectsArePlacedAcrossTheField) {
  const Captures& all = Get();
  ExpectRan(all.effects, kExitFrame);
  Capture play;
  play.frames = Span(all.effects.capture, kPlayFrom, kPlayTo);
  const double width = play.SideOverMidDb();
  std::printf("effects alone: side over middle %.1f dB\n", width);
  EXPECT_GE(width, -18.0);
}

audio_render::Options BedOptions(const std::string& stem, double seconds) {
  audio_render::Options options;
  options.image = (BankContent::Get().audio_folder() / (stem + ".aob")).string();
  options.dataset = BankContent::Get().audio_folder().string();
  options.seconds = seconds;
  return options;
}

// Each bed carries its music in the middle and the top (a small speaker plays it), runs 64
// seconds before it repeats, no 8-second phrase of it like the one before (nor its halves like
// each other), and all of them share one loudness.
TEST(MixListen, MusicBedsAreBrightLongAndOfOneLoudness) {
  ASSERT_EQ(BankContent::Get().error(), "");
  const char* beds[] = {"frontend_music", "music_mode_0", "music_mode_1", "music_mode_2",
                        "music_mode_3",   "music_mode_4", "music_mode_5"};
  constexpr double kStart = 512.0 * 4 / lu::kRate, kLoop = 64.0, kPhrase = 8.0;
  double quietest = 0.0, loudest = -100.0;
  for (const char* cue : beds) {
    SCOPED_TRACE(cue);
    audio_render::Options options = BedOptions("bank_b", kStart + kLoop + kPhrase + 2.0);
    options.cues.push_back({cue, kStart});
    std::string error;
    Capture r{audio_render::RenderOffline(options, &error)};
    ASSERT_FALSE(r.frames.empty()) << error;
    const std::vector<float> loop = lu::Slice(r.frames, kStart, kLoop);
    const std::vector<double> spectrum = lu::Spectrum(loop);
    const double centroid = lu::Centroid(spectrum), above = lu::ShareAbove(spectrum, 500.0);
    const double level = lu::Integrated(loop);
    const double small_speaker = level - lu::Integrated(lu::HighPass(loop, 150.0));
    const double halves = lu::Correlation(lu::Slice(r.frames, kStart, kLoop / 2),
                                          lu::Slice(r.frames, kStart + kLoop / 2, kLoop / 2));
    // Each phrase against the next, the loop's last against its first once more.
    double phrases = -1.0;
    for (double at = kStart; at < kStart + kLoop; at += kPhrase) {
      const double c = lu::Correlation(lu::Slice(r.frames, at, kPhrase),
                                       lu::Slice(r.frames, at + kPhrase, kPhrase));
      EXPECT_LT(c, 0.6) << "the phrase at " << at - kStart << " s comes again at once";
      phrases = std::max(phrases, c);
    }
    std::printf("%s: %.1f LUFS, centroid %.0f Hz, %.0f %% above 500 Hz, high-pass loses %.1f LU, "
                "halves correlate %.2f, neighbouring phrases at most %.2f\n", cue, level,
                centroid, 100.0 * above, small_speaker, halves, phrases);
    EXPECT_GE(centroid, 400.0);
    EXPECT_GE(above, 0.20);
    EXPECT_LE(small_speaker, 3.0);
    EXPECT_LT(halves, 0.6);
    // No bar's music comes back before 64 seconds; at 64 it is the loop again.
    for (double lag = 2.0; lag < kLoop; lag += 2.0) {
      EXPECT_LT(SnrDb(r.Left(3.0, 2.0), r.Left(3.0 + lag, 2.0)), 10.0) << "repeats after " << lag;
    }
    EXPECT_GT(SnrDb(r.Left(3.0, 2.0), r.Left(3.0 + kLoop, 2.0)), 20.0)
        << "the bed does not loop at 64 s";
    quietest = std::min(quietest, level);
    loudest = std::max(loudest, level);
  }
  EXPECT_LE(loudest - quietest, 1.0) << "the beds differ in loudness";
}

// The shield's last second warns on every tenth frame of each ship, often several ships on one
// frame. The four-player game's warnings, played through the players' bank at the moments the
// capture logged them, sound one at a time: at most one start in any quarter second, none
// louder than a single warning (so never several on one sample).
TEST(MixListen, ShieldWarningsSoundOncePerMoment) {
  const Captures& all = Get();
  ExpectRan(all.four, kFourExitFrame);
  auto found = all.four.cues.find(kCueShieldWarning);
  ASSERT_NE(found, all.four.cues.end()) << "no shield warning in the four-player game";
  const std::vector<double>& moments = found->second;
  auto render = [](const std::vector<double>& at, double seconds) {
    audio_render::Options options = BedOptions("bank_1", seconds);
    for (double t : at) options.cues.push_back({"shield_warning", t});
    std::string error;
    Capture r{audio_render::RenderOffline(options, &error)};
    EXPECT_FALSE(r.frames.empty()) << error;
    return r;
  };
  auto peak = [](const Capture& r, double from, double seconds) {
    float p = 0.0f;
    for (float v : lu::Slice(r.frames, from, seconds)) p = std::fmax(p, std::fabs(v));
    return p;
  };
  const Capture one = render({0.1}, 1.0);
  const float single = peak(one, 0.0, 1.0);
  ASSERT_GT(single, 0.01f);
  const Capture r = render(moments, moments.back() + 1.0);
  // A start: a millisecond that sounds after at least 5 silent ones.
  std::vector<double> starts;
  int silent = 5;
  for (double t = 0.0; t + 0.001 <= moments.back() + 1.0; t += 0.001) {
    if (r.Rms(t, 0.001) < 1e-4) {
      ++silent;
      continue;
    }
    if (silent >= 5) starts.push_back(t);
    silent = 0;
  }
  std::printf("four players: %zu shield warning cues, %zu warnings heard\n", moments.size(),
              starts.size());
  ASSERT_FALSE(starts.empty());
  for (size_t k = 0; k < starts.size(); ++k) {
    if (k > 0) {
      EXPECT_GE(starts[k] - starts[k - 1], 0.25) << "at " << starts[k] << " s";
    }
    EXPECT_LE(peak(r, starts[k], 0.1), 1.1f * single) << "warnings pile up at " << starts[k];
  }
}

// The band where a cue's sound lies: the octave around its strongest partial, from a render of
// the cue alone.
std::pair<double, double> CueBand(const char* cue) {
  audio_render::Options options = BedOptions("bank_a", 2.0);
  options.cues.push_back({cue, 512.0 / lu::kRate});
  std::string error;
  const std::vector<float> r = audio_render::RenderOffline(options, &error);
  EXPECT_FALSE(r.empty()) << error;
  const std::vector<double> spectrum = lu::Spectrum(r);
  const size_t peak = static_cast<size_t>(
      std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
  return {lu::BinHz(peak) / std::sqrt(2.0), lu::BinHz(peak) * std::sqrt(2.0)};
}

// Menu sounds stand above the menu music in their own band: the band's level at the sound's
// loudest, less the music's, over the music's own level in the band (its mean over the stretches
// of the capture where no menu sound plays).
TEST(MixListen, MenuSoundsStandAboveTheMenuMusicInTheirBand) {
  const Captures& all = Get();
  ExpectRan(all.menus, kMenusExitFrame);
  const Capture& c = all.menus.capture;
  constexpr double kFrom = 3.0, kSlice = 0.15;  // past the intro's own sounds
  std::vector<double> moments;
  for (int cue : {kCueMenuMove, kCueMenuBack, kCueMenuSelect}) {
    auto found = all.menus.cues.find(cue);
    if (found != all.menus.cues.end()) {
      moments.insert(moments.end(), found->second.begin(), found->second.end());
    }
  }
  auto quiet = [&](double t) {
    for (double at : moments) {
      if (t + kSlice > at - 0.3 && t < at + 1.0) return false;
    }
    return true;
  };
  int heard = 0;
  for (auto [cue, name] : {std::pair{kCueMenuMove, "menu_move"}, std::pair{kCueMenuBack, "menu_back"},
                           std::pair{kCueMenuSelect, "menu_select"}}) {
    const auto [low, high] = CueBand(name);
    double music = 0.0;
    int stretches = 0;
    for (double t = kFrom; t + kSlice < kMenusExitFrame / 60.0; t += kSlice) {
      if (!quiet(t)) continue;
      music += lu::BandPower(lu::Slice(c.frames, t, kSlice), low, high);
      ++stretches;
    }
    ASSERT_GT(stretches, 20) << "no music without menu sounds";
    music /= stretches;
    auto found = all.menus.cues.find(cue);
    ASSERT_NE(found, all.menus.cues.end()) << name << " never played";
    for (double at : found->second) {
      if (at < kFrom) continue;
      // The sound's loudest 50 ms in its first 200.
      double with = 0.0;
      for (double t = at; t < at + 0.15; t += 0.025) {
        with = std::max(with, lu::BandPower(lu::Slice(c.frames, t, 0.05), low, high));
      }
      const double over = 10.0 * std::log10(std::max(with - music, 1e-20) / music);
      std::printf("%s at %.2f s (%.0f-%.0f Hz): %+.1f dB over the music\n", name, at, low, high,
                  over);
      EXPECT_GE(over, 6.0) << name << " at " << at << " s";
      ++heard;
    }
  }
  EXPECT_GE(heard, 10);
}

// Quitting fades the real output to silence: the recording's sound ends in a fade, not a cut.
TEST(MixListen, QuittingFadesTheOutputToSilence) {
  TempDir dir;
  RunOptions options;
  options.args = {"--gpu_plugin=", "--audio_output=null",
                  "--exit_after_frames=300", "--audio_capture_wav=" + (dir / "quit.wav").string()};
  const RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const Capture c = ReadCapture(ReadFile(dir / "quit.wav"));
  const size_t frames = c.frames.size() / 2;
  auto level = [&](size_t i) {
    return std::fmax(std::fabs(c.frames[2 * i]), std::fabs(c.frames[2 * i + 1]));
  };
  size_t end = frames;
  while (end > 0 && level(end - 1) < 1e-4f) --end;  // the silence after the sound
  ASSERT_GT(end, 48000u) << "no sound before the quit";
  const size_t ms = 48;
  auto peak = [&](size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < to; ++i) p = std::fmax(p, level(i));
    return Db(p);
  };
  EXPECT_GT(peak(end - 200 * ms, end - 30 * ms), -40.0) << "the menus' music is not playing";
  // Levels are read against the music's usual level, the median of the millisecond peaks
  // before the quit; one millisecond's peak swings by 3 dB or more with the music.
  std::vector<double> peaks;
  for (size_t at = end - 300 * ms; at < end - 100 * ms; at += ms) peaks.push_back(peak(at, at + ms));
  const double usual = Median(peaks);
  // No step: a linear fade's last millisecond is 26 dB under the music, a cut's is at it.
  const double last = peak(end - ms, end) - usual;
  // The fade lasts about 10 ms or more: the mean of its last 10 milliseconds' peaks (each
  // floored at -40 dB so the silent end does not weigh alone) reads about -13 dB for a linear
  // fade of 20 ms, -6 to -9 for one of 10 ms, -4 to -7 for 8 ms and -2 to -4 for 5 ms.
  double under = 0.0;
  for (size_t k = 1; k <= 10; ++k) {
    under += std::fmax(peak(end - k * ms, end - (k - 1) * ms) - usual, -40.0);
  }
  under /= 10.0;
  std::printf("quit: the last millisecond %.1f dB and the last 10 ms %.1f dB under the music\n",
              -last, -under);
  EXPECT_LE(last, -20.0) << "the sound stops with a step";
  EXPECT_LE(under, -8.5) << "the fade is shorter than about 10 ms";
}

}  // namespace
}  // namespace prismora::test
