#!/usr/bin/env python3
"""Writes content/audio/samples/music.txt: the music beds as samplec recipes.

Each bed is a 16-second stereo loop at 120 beats a minute (a beat every 0.5 s; numbered bank 3's
beat clock follows it) in two sections of four 2-second bars over one chord progression: the
first plain, the second with an arpeggio placed across the field and the bass an octave higher on
the off-beats. Pads hold each chord over the bar line into the next (no gap at a bar's end), the
bass is a few sine partials (no stepped waveform), and `wrap` folds the last bar's tails onto
the loop's start so the seam is as smooth as any bar line. Run it after changing the beds:
    scripts/music_beds.py > content/audio/samples/music.txt
"""

BEAT = 0.5
BAR = 4 * BEAT
LOOP = 8 * BAR

# (root of the bass in Hz, the three pad notes in Hz) per bar, four bars.
BEDS = {
    "music_front": dict(scale=4, kick=False, arp=True, chords=[
        (110.0, (440.0, 523.25, 659.26)), (87.31, (349.23, 415.3, 523.25)),
        (98.0, (392.0, 466.16, 587.33)), (82.41, (329.63, 392.0, 493.88))]),
    "music_mode_0": dict(scale=2, kick=True, arp=False, chords=[
        (55.0, (220.0, 261.63, 329.63)), (55.0, (220.0, 261.63, 329.63)),
        (43.65, (174.61, 207.65, 261.63)), (49.0, (196.0, 233.08, 293.66))]),
    "music_mode_1": dict(scale=2, kick=True, arp=True, chords=[
        (73.42, (293.66, 349.23, 440.0)), (58.27, (233.08, 277.18, 349.23)),
        (65.41, (261.63, 311.13, 392.0)), (55.0, (220.0, 261.63, 329.63))]),
    "music_mode_2": dict(scale=2, kick=True, arp=False, chords=[
        (65.41, (261.63, 329.63, 392.0)), (65.41, (261.63, 329.63, 392.0)),
        (87.31, (349.23, 440.0, 523.25)), (98.0, (392.0, 493.88, 587.33))]),
    "music_mode_3": dict(scale=2, kick=True, arp=True, chords=[
        (82.41, (329.63, 392.0, 493.88)), (65.41, (261.63, 311.13, 392.0)),
        (73.42, (293.66, 349.23, 440.0)), (61.74, (246.94, 293.66, 369.99))]),
    "music_mode_4": dict(scale=2, kick=True, arp=True, chords=[
        (98.0, (392.0, 493.88, 587.33)), (82.41, (329.63, 415.3, 493.88)),
        (65.41, (261.63, 329.63, 392.0)), (73.42, (293.66, 369.99, 440.0))]),
    "music_mode_5": dict(scale=2, kick=True, arp=False, chords=[
        (87.31, (349.23, 440.0, 523.25)), (73.42, (293.66, 369.99, 440.0)),
        (58.27, (233.08, 293.66, 349.23)), (65.41, (261.63, 329.63, 392.0))]),
}


def f(x):
    return f"{x:.4g}" if x < 100 else f"{x:.2f}".rstrip("0").rstrip(".")


def scaled(statements, scale):
    # Every layer's gain times the bed's scale: the beds' own loudness, set here rather than by
    # the bank's level, whose gain stays below the engine's bound of four.
    return [f"gain {float(s.split()[1]) * scale:.4g}" if s.startswith("gain ") else s
            for s in statements]


def bed(spec):
    return "; ".join(scaled(bed_statements(spec), spec["scale"]))


def bed_statements(spec):
    out = [f"wrap {LOOP:g}", "seed 7"]
    chords = spec["chords"]
    if spec["kick"]:
        # Kick on every beat (middle), a soft hat on every off-beat alternating left and right.
        out += ["pan 0", "gain 0.24", "shape 0.002 0.07", f"repeat {int(LOOP / BEAT)} {BEAT:g}",
                "at 0", "sweep 150 45 0.5"]
        for side, start in ((-0.7, BEAT / 2), (0.7, BEAT * 1.5)):
            out += [f"pan {side:g}", "gain 0.05", "shape 0.001 0.012",
                    f"repeat {int(LOOP / (2 * BEAT))} {2 * BEAT:g}", f"at {start:g}", "noise 0.1"]
    for section in range(2):
        for bar, (root, pad) in enumerate(chords):
            t0 = section * 4 * BAR + bar * BAR
            # Bass: eighth notes of three sine partials, each note decayed to silence within its
            # layer; the second section doubles the off-beats an octave up.
            out += ["pan 0", "shape 0.006 0.1", f"repeat 8 {BEAT / 2:g}", f"at {t0:g}"]
            for k, g in ((1, 0.17), (2, 0.06), (3, 0.025)):
                out += [f"gain {g:g}", f"sine {f(root * k)} 0.8"]
            if section == 1:
                out += ["gain 0.06", "shape 0.004 0.06", f"repeat 4 {BEAT:g}",
                        f"at {t0 + BEAT / 2:g}", f"sine {f(root * 2)} 0.5"]
            # Pads: the chord spread left, middle, right, rising slowly and held over the bar
            # line (4 s layers falling to a hundredth by their end).
            # The middle note is two voices a few cents apart, one each side: the chord's width.
            out += ["repeat 1 0", "shape 0.35 0.8"]
            for side, note in ((-0.8, pad[0]), (-0.7, pad[1]), (0.7, pad[1] * 1.004),
                               (0.8, pad[2])):
                level = 0.035 if note in (pad[1], pad[1] * 1.004) else 0.05
                out += [f"pan {side:g}", f"gain {level:g}", f"at {t0:g}", f"sine {f(note)} 4",
                        "gain 0.012", f"sine {f(note * 2.0)} 4"]
            # The arpeggio: the second section (and the front end's whole loop) climbs the chord
            # an octave up in eighths, each note placed a little further across.
            if spec["arp"] and (section == 1 or not spec["kick"]):
                notes = [pad[0] * 2, pad[1] * 2, pad[2] * 2, pad[0] * 4]
                for i in range(8):
                    side = (-0.8, -0.3, 0.3, 0.8)[i % 4]
                    out += [f"pan {side:g}", "gain 0.04", "shape 0.003 0.09",
                            f"at {t0 + i * BEAT / 2:g}", f"sine {f(notes[i % 4])} 0.7"]
            elif section == 1:
                # Beds without an arpeggio get a slow counter line in the second section.
                out += ["pan 0.7", "gain 0.035", "shape 0.08 0.5", f"at {t0 + BEAT:g}",
                        f"sine {f(pad[2] * 2)} 2.5", "pan -0.7", f"at {t0 + 3 * BEAT:g}",
                        f"sine {f(pad[1] * 2)} 2.5"]
    return out


def tension():
    # Sixteenth ticks left and right over a quiet high drone, on the beds' grid (8 s, mono mix).
    return "; ".join([
        "wrap 8", "gain 0.4", "shape 0.001 0.012", "repeat 32 0.25", "at 0", "sine 1760 0.1",
        "gain 0.25", "repeat 32 0.25", "at 0.125", "sine 2637 0.1", "repeat 1 0",
        "shape 0 0", "gain 0.08", "at 0", "sine 880 8", "sine 1320 8"])


def main():
    print("# The music beds (bank B): the front end's and one per game mode, each a 16-second")
    print("# stereo loop at 120 beats a minute (a beat every 0.5 s, which numbered bank 3's beat")
    print("# clock follows) in two sections, compressed. Written by scripts/music_beds.py.")
    print("set music")
    for name, spec in BEDS.items():
        print(f'entry {name} opus synth "{bed(spec)}" bitrate 64k loop 0 end')
    print("# The tension layer: sixteenth-note ticks over a high drone, on the same grid as the beds.")
    print(f'entry tension opus synth "{tension()}" bitrate 64k loop 0 end')


if __name__ == "__main__":
    main()
