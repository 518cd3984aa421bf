// Helpers of the compressed-voice tests: encoded entries (chords and tones, mono or stereo,
// looping or not), the sources and descriptors over them, a full decode to compare against,
// and a voice that gives its decoder stream back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/sources/deferred_release.h"
#include "audio/sources/opus_format.h"
#include "audio/sources/resource_table.h"
#include "audio/sources/xma_voice.h"
#include "runtime/audio/decoder_stream.h"
#include "tools/samplec/opus_encoder.h"
#include "tools/samplec/sample_recipe.h"

namespace prismora::test {

// A recipe's audio, made stereo as (s, -s / 2) when asked.
inline samplec::Pcm RecipePcm(const std::string& recipe, uint32_t channels = 1) {
  samplec::Pcm pcm;
  std::string error;
  EXPECT_TRUE(samplec::RenderRecipe(recipe, 48000, &pcm, &error)) << error;
  if (channels == 2) {
    std::vector<float> stereo;
    for (float s : pcm.samples) {
      stereo.push_back(s);
      stereo.push_back(-0.5f * s);
    }
    pcm.samples = stereo;
    pcm.channels = 2;
  }
  return pcm;
}

inline std::string ChordRecipe(double seconds) {
  const std::string s = std::to_string(seconds);
  return "gain 0.25; sine 261.63 " + s + "; sine 329.63 " + s + "; sine 392 " + s;
}

struct Entry {
  samplec::OpusEntry opus;
  uint32_t channels = 1;
  title::SampleSource source() const {
    title::SampleSource s;
    s.type = title::kSampleTypeOpus;
    s.channels = channels;
    s.rate = 48000;
    s.data = opus.data.data();
    s.data_size = static_cast<uint32_t>(opus.data.size());
    s.format = opus.format.data();
    s.format_bytes = static_cast<uint32_t>(opus.format.size());
    return s;
  }
  uint32_t length() const {
    const uint8_t* p = &opus.format[title::kOpusFormatFrames];
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
};

inline Entry Encode(const samplec::Pcm& pcm, bool looping, uint32_t bitrate = 64000) {
  Entry e;
  e.channels = pcm.channels;
  std::string error;
  EXPECT_TRUE(samplec::EncodeOpus(pcm, bitrate, looping, &e.opus, &error)) << error;
  return e;
}

// The entry decoded packet after packet from its first record, the pre-skip dropped: channel
// `channel` of its first `blocks` x 256 samples (zeros past its end).
inline std::vector<float> FullDecode(const Entry& e, int blocks, uint32_t channel = 0) {
  namespace za = zev::audio;
  const auto be = [](const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  };
  std::vector<uint8_t> memory(za::decoder_stream_size_query(e.channels));
  za::DecoderStream* s = nullptr;
  EXPECT_EQ(za::decoder_stream_init(e.channels, memory.data(),
                                    static_cast<uint32_t>(memory.size()), &s), 0u);
  const uint32_t preskip = be(&e.opus.format[title::kOpusFormatPreskip], 4);
  std::vector<float> out;
  uint32_t skipped = 0;
  for (size_t at = 0; at + 8 <= e.opus.data.size();) {
    const uint32_t length = be(&e.opus.data[at + 6], 2);
    int16_t pcm[2 * 480];
    const uint32_t n = za::decoder_stream_decode(s, &e.opus.data[at + 8], length, pcm);
    for (uint32_t i = 0; i < n; ++i, ++skipped) {
      if (skipped >= preskip) out.push_back(static_cast<float>(pcm[i * e.channels + channel]) / 32768.0f);
    }
    at += 8 + length;
  }
  za::decoder_stream_release(s);
  out.resize(std::min<size_t>(out.size(), e.length()));
  out.resize(static_cast<size_t>(blocks) * 256, 0.0f);
  return out;
}

inline title::XmaSampleDesc DescOf(const Entry& e) {
  title::XmaSampleDesc d;
  EXPECT_TRUE(title::xma_desc_from_source(e.source(), &d));
  return d;
}

// Energy of (a - b) over the energy of b, in dB.
inline double ErrorDb(const float* a, const float* b, size_t n) {
  double err = 0.0, energy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    err += (double{a[i]} - b[i]) * (double{a[i]} - b[i]);
    energy += double{b[i]} * b[i];
  }
  return 10.0 * std::log10((err + 1e-30) / (energy + 1e-30));
}

// A voice that stops and gives its decoder stream back at the end of the test.
struct VoiceRig {
  title::XmaVoice voice;
  VoiceRig(const title::XmaSampleDesc& desc, uint8_t resample = 0) {
    title::xma_voice_construct(&voice, nullptr, resample, desc);
  }
  ~VoiceRig() {
    title::xma_voice_stop(&voice);
    title::xma_deferred_releases().xma_flush_deferred_releases();
    title::xma_voice_destruct(&voice);
  }
  VoiceRig(const VoiceRig&) = delete;
  VoiceRig& operator=(const VoiceRig&) = delete;

  // One block; channel-planar output of the voice's channels.
  uint32_t Render(float* out, float ramp_weight = 0.0f, uint16_t ramp_position = 0) {
    title::XmaBlockParams p;
    p.ramp_weight = ramp_weight;
    p.ramp_position = ramp_position;
    return title::xma_voice_render(&voice, out, p);
  }
  // `blocks` blocks of channel `channel`, silence where a block was not written.
  std::vector<float> Collect(int blocks, uint32_t channel = 0) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      float block[512] = {};
      if (Render(block) == 0) std::fill(block, block + 512, 0.0f);
      out.insert(out.end(), block + 256 * channel, block + 256 * (channel + 1));
    }
    return out;
  }
};

}  // namespace prismora::test
