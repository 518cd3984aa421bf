#include "tools/samplec/samplec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/graph/adpcm_cursor.h"
#include "audio/sources/resource_table.h"
#include "runtime/audio/wav_writer.h"
#include "runtime/kernel/files.h"
#include "tests/audio/audio_hooks.h"
#include "tests/audio/support/player_support.h"
#include "tests/support/e2e.h"
#include "tools/samplec/adpcm_encoder.h"
#include "tools/samplec/sample_recipe.h"

namespace prismora::samplec {
namespace {

// Decodes ADPCM entry data through the engine's cursor, direct mode, frame by frame.
std::vector<float> EngineDecode(const std::vector<uint8_t>& data, uint32_t frames) {
  title::SampleCursor cursor;
  title::sample_cursor_init(&cursor, 1, 48000, data.data(), static_cast<uint32_t>(data.size()), -1,
                            false, false);
  EXPECT_TRUE(title::adpcm_cursor_start(&cursor));
  std::vector<float> out;
  const title::TickContext tick = prismora::test::TickAt(0);
  while (out.size() < frames) {
    float block[512];
    title::adpcm_block_decode_a(&cursor, block, &tick);
    out.insert(out.end(), block, block + 256);
  }
  title::adpcm_cursor_stop(&cursor);
  out.resize(frames);
  return out;
}

TEST(AdpcmEncoder, KeepsTwentyDecibelsOnToneAndNoiseWithoutDrift) {
  struct Case {
    const char* what;
    std::string recipe;
  } cases[] = {
      {"sine", "gain 0.8; sine 440 1"},
      {"pink noise", "gain 0.8; pink 1"},
      {"sixty seconds of sine", "gain 0.7; sine 997 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(RenderRecipe(c.recipe, 48000, &pcm, &error)) << error;
    const std::vector<float> decoded = EngineDecode(EncodeAdpcm(pcm), pcm.frames());
    EXPECT_GE(prismora::test::SnrDb(pcm.samples, decoded), 20.0);
    const size_t last_second = pcm.frames() - 48000;
    EXPECT_GE(prismora::test::SnrDb(pcm.samples, decoded, last_second), 20.0) << "drift";
  }
}

TEST(SampleSets, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"entry a pcm synth \"sine 1 1\"\n", "sets.txt:1: an entry before the first set"},
      {"set s\nentry a flac synth \"sine 1 1\"\n", "sets.txt:2: kind flac"},
      {"set s\n\nentry a pcm synth \"sine 1 1\n", "sets.txt:3: unclosed quote"},
      {"set s\nentry a pcm synth \"sine 1 1\" loop 5 end\n", "sets.txt:2: loop takes"},
      {"set s\nentry a pcm synth \"sine 1 1\"\nentry a pcm synth \"sine 1 1\"\n",
       "sets.txt:3: entry a is defined twice"},
      {"set bad/name\n", "sets.txt:1: set name"},
      {"set s\n", "sets.txt:1: set s has no entries"},
      {"set s\nentry a opus synth \"sine 1 1\" bitrate 2k\n", "sets.txt:2: bitrate"},
      {"shout\n", "sets.txt:1: unknown line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SetSource> sets;
    std::string error;
    EXPECT_FALSE(ParseSetText(c.text, "sets.txt", &sets, &error));
    EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
  }
}

TEST(SampleSets, RecipeFaultsNameTheEntryAndItsLine) {
  const char* recipes[] = {"hum 3 1",     "sine 440",      "sine 440 x",      "noise -1",
                           "sweep 0 100 1", "",            "shape -1 0",      "shape 0",
                           "repeat 0 1",  "repeat 2.5 1", "repeat 3 400; sine 1 1",
                           "pan 1.5; sine 1 1", "pan; sine 1 1", "wrap 0; sine 1 1"};
  for (const char* recipe : recipes) {
    SCOPED_TRACE(recipe);
    std::vector<SetSource> sets;
    std::string error;
    ASSERT_TRUE(ParseSetText(std::string("set s\nentry zap pcm synth \"") + recipe + "\"\n",
                             "s.txt", &sets, &error));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(BuildSetFile(sets[0], &bytes, &error));
    EXPECT_EQ(error.rfind("s.txt:2: entry zap: ", 0), 0u) << error;
  }
}

// The encoders clamp to full scale, so a recipe whose layers add up past it is refused with its
// peak; one that reaches it only at a crest of a single layer is kept. The bomb's old recipe
// (four layers, gains summing to 2.02) peaked at 1.94.
TEST(SampleSets, RecipesThatWouldClipAreRefusedWithTheirPeak) {
  const struct {
    const char* recipe;
    const char* fault;  // empty: the recipe compiles
  } cases[] = {
      {"gain 0.75; shape 0.002 0.45; sweep 150 35 1.6; gain 0.76; shape 0.002 0.35; pink 1.4; "
       "gain 0.26; shape 0.002 0.1; noise 0.3; gain 0.25; shape 0.002 0.15; sweep 1200 150 0.5; "
       "env 0.002 0.12",
       "recipe peaks at 1.9"},
      {"gain 0.6; sine 250 0.2; sine 250 0.2", "recipe peaks at 1.20 (+1.6 dBFS)"},
      {"gain 0.6; sine 250 0.2; at 0.2; sine 250 0.2", ""},
      {"gain 1; sine 12000 0.2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recipe);
    std::vector<SetSource> sets;
    std::string error;
    ASSERT_TRUE(ParseSetText(std::string("set s\nentry boom adpcm synth \"") + c.recipe + "\"\n",
                             "s.txt", &sets, &error));
    std::vector<uint8_t> bytes;
    const bool built = BuildSetFile(sets[0], &bytes, &error);
    if (*c.fault == 0) {
      EXPECT_TRUE(built) << error;
    } else {
      EXPECT_FALSE(built);
      EXPECT_EQ(error.rfind(std::string("s.txt:2: entry boom: ") + c.fault, 0), 0u) << error;
    }
  }
}

// A shaped layer rises over the attack and then falls by e every decay time; a repeated layer
// lies again every gap, each copy shaped on its own, and the rendering ends with the last copy.
// The tone is a quarter of the rate, so its odd samples are its crests (magnitude 1).
TEST(SampleRecipes, ShapeAndRepeatLayEachHitOnItsOwnEnvelope) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(RenderRecipe("gain 1; shape 0.01 0.1; repeat 3 0.5; sine 250 0.4", 1000, &pcm,
                           &error))
      << error;
  ASSERT_EQ(pcm.samples.size(), 1400u);  // last copy at 1.0 s, 0.4 s long
  auto magnitude = [&](size_t i) { return std::fabs(pcm.samples[i]); };
  for (size_t copy : {0u, 500u, 1000u}) {
    SCOPED_TRACE(copy);
    EXPECT_NEAR(magnitude(copy + 5), 0.5, 1e-6);                    // half way up the attack
    EXPECT_NEAR(magnitude(copy + 10 + 101), std::exp(-1.01), 1e-6);  // a decay time later
    EXPECT_NEAR(magnitude(copy + 10 + 201), std::exp(-2.01), 1e-6);
  }
  EXPECT_EQ(pcm.samples[450], 0.0f);  // the gap between copies is silent

  // "shape 0 0" and "repeat 1 0" give the plain layer back.
  ASSERT_TRUE(RenderRecipe("gain 1; shape 0.01 0.1; repeat 2 1; shape 0 0; repeat 1 0; "
                           "sine 250 0.2", 1000, &pcm, &error))
      << error;
  ASSERT_EQ(pcm.samples.size(), 200u);
  for (size_t i = 1; i < pcm.samples.size(); i += 2) {
    EXPECT_NEAR(std::fabs(pcm.samples[i]), 1.0f, 1e-6) << i;
  }
}

// A placed layer goes to its side at equal power (the layers before any pan sit in the middle),
// and a wrapped sound folds what sounds past its length back onto its start, so a loop's held
// note crosses the seam instead of making the loop longer.
TEST(SampleRecipes, PanPlacesLayersInStereoAndWrapFoldsTailsOntoTheStart) {
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(RenderRecipe("gain 1; sine 250 0.1; pan -1; at 0.1; sine 250 0.1; pan 1; "
                           "at 0.2; sine 250 0.1",
                           1000, &pcm, &error))
      << error;
  ASSERT_EQ(pcm.channels, 2u);
  ASSERT_EQ(pcm.frames(), 300u);
  struct Case {
    const char* what;
    size_t frame;
    float left, right;
  };
  const Case cases[] = {{"unplaced: the middle", 51, std::sqrt(0.5f), std::sqrt(0.5f)},
                        {"pan -1: left only", 151, 1.0f, 0.0f},
                        {"pan 1: right only", 251, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(std::fabs(pcm.samples[2 * c.frame]), c.left, 1e-6) << c.what;
    EXPECT_NEAR(std::fabs(pcm.samples[2 * c.frame + 1]), c.right, 1e-6) << c.what;
  }

  ASSERT_TRUE(RenderRecipe("gain 1; wrap 1; at 0.8; sine 250 0.4", 1000, &pcm, &error))
      << error;
  ASSERT_EQ(pcm.channels, 1u);
  ASSERT_EQ(pcm.samples.size(), 1000u) << "the length is the wrap's";
  EXPECT_NEAR(std::fabs(pcm.samples[101]), 1.0f, 1e-6) << "the tail sounds at the start";
  EXPECT_EQ(pcm.samples[500], 0.0f);
  EXPECT_NEAR(std::fabs(pcm.samples[901]), 1.0f, 1e-6);
}

// The hard-edged waves keep their harmonic series (a square's odd partials, a saw's every
// partial, at up to 1/k) and nothing else: no partial past half the rate folds back as an inharmonic
// one, and no edge jumps further in one sample than the wave's own height.
TEST(SampleRecipes, SquareAndSawAreBandLimited) {
  constexpr double kHz = 1758.0, kRate = 48000.0;
  // The Hann-windowed amplitude of the layer at hz, relative to a full-scale sine.
  auto amplitude = [&](const std::vector<float>& s, double hz) {
    double re = 0.0, im = 0.0, window_sum = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (s.size() - 1));
      re += w * s[i] * std::cos(2.0 * std::numbers::pi * hz * i / kRate);
      im += w * s[i] * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
      window_sum += w;
    }
    return 2.0 * std::hypot(re, im) / window_sum;
  };
  auto db = [](double x) { return 20.0 * std::log10(std::fmax(x, 1e-12)); };
  struct Case {
    const char* wave;
    double fundamental, third, second;  // amplitudes of partials 1, 3 and 2
  } cases[] = {{"square", 4.0 / std::numbers::pi, 4.0 / (3.0 * std::numbers::pi), 0.0},
               {"saw", 2.0 / std::numbers::pi, 2.0 / (3.0 * std::numbers::pi),
                1.0 / std::numbers::pi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(RenderRecipe("gain 1; " + std::string(c.wave) + " 1758 1", 48000, &pcm, &error))
        << error;
    const std::vector<float>& s = pcm.samples;
    // The series is tapered toward its cut-off, so the upper partials are somewhat under 1/k.
    EXPECT_NEAR(amplitude(s, kHz), c.fundamental, 0.1 * c.fundamental);
    EXPECT_GE(amplitude(s, 3 * kHz), 0.5 * c.third);
    EXPECT_LE(amplitude(s, 3 * kHz), c.third);
    EXPECT_GE(amplitude(s, 2 * kHz), 0.5 * c.second);
    EXPECT_LE(amplitude(s, 2 * kHz), c.second + 1e-3);
    // Where partials 9 to 27 would land once folded back past half the rate.
    for (int k = 9; k <= 27; ++k) {
      double folded = std::fmod(k * kHz, kRate);
      if (folded > kRate / 2) folded = kRate - folded;
      if (k * kHz < kRate / 2) continue;
      EXPECT_LT(db(amplitude(s, folded)) - db(c.fundamental), -60.0) << "partial " << k;
    }
    float peak = 0.0f, step = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) {
      peak = std::fmax(peak, std::fabs(s[i]));
      step = std::fmax(step, std::fabs(s[i] - s[i - 1]));
    }
    EXPECT_LE(peak, 1.1f);
    EXPECT_LE(step, 1.2f * peak);
  }
}

// An entry's channels read without rendering or decoding it are those of its audio, and a WAV
// that cannot be read is the same fault either way.
TEST(SampleSets, EntryChannelsAreThoseOfItsAudio) {
  prismora::test::TempDir dir;
  for (const uint32_t channels : {1u, 2u}) {
    zev::audio::WavWriter wav;
    ASSERT_TRUE(wav.Open((dir / (std::to_string(channels) + ".wav")).string(), channels, 48000));
    const float frames[8] = {0.5f, -0.5f, 0.25f, -0.25f, 0.5f, -0.5f, 0.25f, -0.25f};
    ASSERT_TRUE(wav.Append(frames, 8 / channels));
  }
  prismora::test::WriteFile(dir / "text.wav", "RIFF, but no more");
  struct Case {
    const char* what;
    std::string recipe, wav;
  } cases[] = {
      {"a recipe", "sine 440 0.01", ""},
      {"a recipe that places a layer", "sine 440 0.01; pan 0.5; at 0.01; sine 220 0.01", ""},
      {"a mono WAV", "", "1.wav"},
      {"a stereo WAV", "", "2.wav"},
      {"no WAV", "", "none.wav"},
      {"a WAV that is none", "", "text.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntrySource entry;
    entry.name = "hit";
    entry.where = "sets.txt:3";
    entry.recipe = c.recipe;
    if (!c.wav.empty()) entry.wav_path = (dir / c.wav).string();
    Pcm pcm;
    std::string audio_error, channels_error;
    const bool audio = EntryAudio(entry, &pcm, &audio_error);
    uint32_t channels = 0;
    EXPECT_EQ(EntryChannels(entry, &channels, &channels_error), audio);
    EXPECT_EQ(channels_error, audio_error);
    if (audio) {
      EXPECT_EQ(channels, pcm.channels);
    }
  }
}

TEST(SampleSets, CompiledSetsLoadAndRebuildByteForByte) {
  prismora::test::TempDir dir;
  prismora::test::WriteFile(dir / "sets.txt",
                            "# two sets\n"
                            "set sfx\n"
                            "entry zap adpcm synth \"sweep 2000 200 0.15s; env 0.002 0.1\"\n"
                            "entry hum pcm synth \"seed 4; noise 0.1; sine 100 0.2\" loop 0 end\n"
                            "set music streamed\n"
                            "entry theme adpcm synth \"square 220 0.5\" loop 0 end\n");
  std::string error;
  ASSERT_TRUE(CompileSets({(dir / "sets.txt").string()}, (dir / "out").string(), &error)) << error;
  const std::string first = prismora::test::ReadFile(dir / "out/sfx.smp");
  ASSERT_TRUE(CompileSets({(dir / "sets.txt").string()}, (dir / "out").string(), &error)) << error;
  EXPECT_EQ(prismora::test::ReadFile(dir / "out/sfx.smp"), first);

  prismora::test::AudioPrintCapture prints;
  zev::kernel::SetGameDataRoot(dir.path());
  title::AudioResourceTable table;
  table.resource_table_add_search_path("game:\\out\\");
  uint32_t zap = 0, hum = 0, theme = 0;
  uint8_t streamed = 0;
  ASSERT_EQ(table.resource_table_acquire("sfx", "zap", &zap, nullptr), title::kResourceOk);
  ASSERT_EQ(table.resource_table_acquire("sfx", "hum", &hum, nullptr), title::kResourceOk);
  ASSERT_EQ(table.resource_table_acquire("music", "theme", &theme, &streamed), title::kResourceOk);
  EXPECT_EQ(streamed, 1);
  title::SampleSource source;
  ASSERT_EQ(table.resolve_by_handle(hum, &source), title::kResourceOk);
  EXPECT_EQ(source.type, title::kSampleTypePcm16);
  EXPECT_TRUE(source.looping);
  EXPECT_EQ(source.data_size, 2u * 9600u);
  ASSERT_EQ(table.resolve_by_handle(zap, &source), title::kResourceOk);
  EXPECT_EQ(source.type, title::kSampleTypeAdpcm);
  EXPECT_FALSE(source.looping);
  EXPECT_EQ(source.rate, 48000u);
}

}  // namespace
}  // namespace prismora::samplec
