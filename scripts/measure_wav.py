#!/usr/bin/env python3
"""Measures 16-bit or float WAV files the way the mix is judged (docs/content.md).

    scripts/measure_wav.py FILE.wav...              one line per file
    scripts/measure_wav.py --windows=10 FILE.wav    also the RMS of every 10-second window

Per file: RMS and peak in dBFS over both channels; the start level (the jump from silence at the
first sample that sounds) and the end level (the RMS of the last millisecond before the sound
ends, trailing digital silence left out), both in dBFS; the side/mid energy ratio in dB.
"""
import math
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    if bits == 16:
        n = len(frames) // 2
        samples = [v / 32768.0 for v in struct.unpack(f"<{n}h", frames[:2 * n])]
    elif bits == 32:
        n = len(frames) // 4
        samples = list(struct.unpack(f"<{n}f", frames[:4 * n]))
    else:
        raise SystemExit(f"{path}: {bits}-bit samples")
    return rate, channels, samples


def db(x):
    return 20 * math.log10(x) if x > 1e-12 else -240.0


def measure(path, windows):
    rate, channels, s = read(path)
    n = len(s) // channels
    left = s[0::channels]
    right = s[1::channels] if channels > 1 else left
    energy = sum(v * v for v in s)
    rms = math.sqrt(energy / max(len(s), 1))
    peak = max((abs(v) for v in s), default=0.0)
    ms = rate // 1000
    first = 0
    while first < n and left[first] == 0.0 and right[first] == 0.0:
        first += 1
    # The jump from silence at the sound's first sample (a soft start has almost none).
    start = max(abs(left[first]), abs(right[first])) if first < n else 0.0
    last = n
    while last > 0 and left[last - 1] == 0.0 and right[last - 1] == 0.0:
        last -= 1
    tail = s[max(0, last - ms) * channels:last * channels]
    end = math.sqrt(sum(v * v for v in tail) / max(len(tail), 1))
    mid = sum(((a + b) / 2) ** 2 for a, b in zip(left, right))
    side = sum(((a - b) / 2) ** 2 for a, b in zip(left, right))
    ratio = 10 * math.log10(side / mid) if side > 0 and mid > 0 else -240.0
    print(f"{path}: {n / rate:.2f} s  rms {db(rms):.1f}  peak {db(peak):.1f}  "
          f"start {db(start):.1f}  end {db(end):.1f}  side/mid {ratio:.1f} dB")
    if windows:
        w = int(windows * rate)
        for first in range(0, n - w + 1, w // 2):
            part = s[first * channels:(first + w) * channels]
            level = math.sqrt(sum(v * v for v in part) / len(part))
            print(f"  {first / rate:7.1f} s: rms {db(level):.1f}")


def main():
    windows = 0.0
    files = []
    for a in sys.argv[1:]:
        if a.startswith("--windows="):
            windows = float(a.split("=", 1)[1])
        else:
            files.append(a)
    if not files:
        raise SystemExit(__doc__)
    for path in files:
        measure(path, windows)


if __name__ == "__main__":
    main()
