// Loudness as a listener's meter reads it, for the listen checks: ITU-R BS.1770 loudness
// (K-weighted, 400 ms blocks a quarter apart, gated at -70 LUFS and 10 LU under the ungated
// mean), momentary and short-term loudness, the loudness range of EBU Tech 3342 (3-second
// windows ten a second, gated at -70 LUFS and 20 LU under their mean, 10th to 95th percentile)
// and the true peak through 4x oversampling. Also the spectrum's shape (centroid, the share
// above a frequency, the share of the strongest partial) and a 4th-order high-pass that stands
// in for a small speaker. Input: interleaved stereo at 48 kHz.
#pragma once

#include <cstddef>
#include <vector>

namespace prismora::test::loudness {

inline constexpr double kRate = 48000.0;
// Below every gate: what a silent stretch measures.
inline constexpr double kSilence = -200.0;

// The mean square of each 400 ms block (K-weighted, both channels summed) a step apart.
std::vector<double> BlockPowers(const std::vector<float>& stereo, double block_seconds,
                                double step_seconds);
// LUFS of a mean square (-0.691 + 10 log10); kSilence for none.
double Lufs(double power);

// Integrated loudness (gated), in LUFS.
double Integrated(const std::vector<float>& stereo);
// Momentary (400 ms) and short-term (3 s) loudness a tenth of a second apart, in LUFS; entry k
// is the window that starts at StartOf(k).
std::vector<double> Momentary(const std::vector<float>& stereo);
std::vector<double> ShortTerm(const std::vector<float>& stereo);
// The start in seconds of window k of Momentary or ShortTerm.
inline double StartOf(size_t k) { return 0.1 * static_cast<double>(k); }
// Loudness range in LU.
double Range(const std::vector<float>& stereo);
// True peak over both channels in dBTP (4x oversampled).
double TruePeakDb(const std::vector<float>& stereo);

// The stereo stretch through a 4th-order Butterworth high-pass at `hz`.
std::vector<float> HighPass(const std::vector<float>& stereo, double hz);
// The mean square (both channels) of the stretch through 4th-order Butterworth filters that
// keep [low, high) Hz: the energy a band meter reads, for stretches of any length.
double BandPower(const std::vector<float>& stereo, double low, double high);

// The power spectrum of the middle ((L + R) / 2), Hann windows of 8192 half-overlapped and
// averaged; bin k is k x kRate / 8192 Hz.
std::vector<double> Spectrum(const std::vector<float>& stereo);
inline constexpr size_t kSpectrumSize = 8192;
inline double BinHz(size_t k) { return static_cast<double>(k) * kRate / kSpectrumSize; }
// Centroid in Hz, the share of the energy above `hz`, and the energy in [low, high) Hz.
double Centroid(const std::vector<double>& spectrum);
double ShareAbove(const std::vector<double>& spectrum, double hz);
double BandEnergy(const std::vector<double>& spectrum, double low, double high);
// The share of the energy in the strongest partial: the peak bin and its neighbourhood (3 %
// either side, at least the window's main lobe: wide enough for a decaying tone's spread).
double StrongestPartialShare(const std::vector<double>& spectrum);

// The loudest partial where a tone's harmonics past half the rate would fold back (a hard-edged
// wave drawn without band limiting), in dB against the strongest partial; kSilence when none
// stands out. Tones are the narrow peaks from 400 Hz up within 30 dB of the strongest partial;
// an image counts where a narrow peak stands there that lies on none of the tone's harmonics.
double AliasedPartialDb(const std::vector<double>& spectrum);

// The Pearson correlation of two equal stretches (the left channel of each).
double Correlation(const std::vector<float>& a, const std::vector<float>& b);

// A stretch of interleaved stereo [from, from + seconds).
std::vector<float> Slice(const std::vector<float>& stereo, double from, double seconds);

}  // namespace prismora::test::loudness
