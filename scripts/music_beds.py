#!/usr/bin/env python3
"""Writes content/audio/samples/music.txt: the music beds as samplec recipes.

Each bed is a 64-second stereo loop at 120 beats a minute (a beat every 0.5 s; numbered bank 3's
beat clock follows it) of eight 8-second phrases, each phrase the bed's four chords once, one
to a 2-second bar. Every phrase plays the chords in another rotation, so no bar holds the chord
it held in the phrase before, and the phrases take turns in texture: an arpeggio that climbs,
a lead line two octaves up over a busier beat, an arpeggio that falls, a second lead line; a
game of several minutes hears no phrase twice in a row and the whole only every minute. The
sound sits where any speaker plays it: pads of several harmonics (a soft saw), plucked
arpeggios and a lead in 500 Hz to 3 kHz, bright hats, and a bass and kick kept low so a small
speaker loses little. `wrap` folds the last bar's tails onto the loop's start so the seam is as
smooth as any bar line. Every bed is scaled so they share one loudness. Run it after changing
the beds:
    scripts/music_beds.py > content/audio/samples/music.txt
"""

BEAT = 0.5
BAR = 4 * BEAT
PHRASE = 4 * BAR
LOOP = 8 * PHRASE

# Each phrase's rotation of the chords (bar i plays chord (i + shift) mod 4): neighbouring
# phrases, the last and the first included, and the two halves of the loop never share a bar's
# chord.
SHIFTS = (0, 2, 1, 3, 2, 0, 3, 1)
# Each phrase's texture, in turn, and its level: the arpeggios sit back and the leads come
# forward, so the music breathes from phrase to phrase.
TEXTURES = ("arp_up", "lead_a", "arp_down", "lead_b")
LEVELS = {"arp_up": 0.75, "lead_a": 1.15, "arp_down": 0.75, "lead_b": 1.15}

# (root of the bass in Hz, the three pad notes in Hz) per bar: four distinct chords.
BEDS = {
    "music_front": dict(scale=1.27, drums=False, chords=[
        (110.0, (440.0, 523.25, 659.26)), (87.31, (349.23, 415.3, 523.25)),
        (98.0, (392.0, 466.16, 587.33)), (82.41, (329.63, 392.0, 493.88))]),
    "music_mode_0": dict(scale=1.27, drums=True, chords=[
        (55.0, (220.0, 261.63, 329.63)), (65.41, (261.63, 329.63, 392.0)),
        (43.65, (174.61, 207.65, 261.63)), (49.0, (196.0, 233.08, 293.66))]),
    "music_mode_1": dict(scale=1.27, drums=True, chords=[
        (73.42, (293.66, 349.23, 440.0)), (58.27, (233.08, 277.18, 349.23)),
        (65.41, (261.63, 311.13, 392.0)), (55.0, (220.0, 261.63, 329.63))]),
    "music_mode_2": dict(scale=1.27, drums=True, chords=[
        (65.41, (261.63, 329.63, 392.0)), (55.0, (220.0, 261.63, 329.63)),
        (87.31, (349.23, 440.0, 523.25)), (98.0, (392.0, 493.88, 587.33))]),
    "music_mode_3": dict(scale=1.27, drums=True, chords=[
        (82.41, (329.63, 392.0, 493.88)), (65.41, (261.63, 311.13, 392.0)),
        (73.42, (293.66, 349.23, 440.0)), (61.74, (246.94, 293.66, 369.99))]),
    "music_mode_4": dict(scale=1.27, drums=True, chords=[
        (98.0, (392.0, 493.88, 587.33)), (82.41, (329.63, 415.3, 493.88)),
        (65.41, (261.63, 329.63, 392.0)), (73.42, (293.66, 369.99, 440.0))]),
    "music_mode_5": dict(scale=1.27, drums=True, chords=[
        (87.31, (349.23, 440.0, 523.25)), (73.42, (293.66, 369.99, 440.0)),
        (58.27, (233.08, 293.66, 349.23)), (65.41, (261.63, 329.63, 392.0))]),
}

# The two lead lines' rhythms: (beat within the bar, length in beats, chord tone).
LEADS = {"lead_a": [(0, 1.5, 2), (1.5, 0.5, 1), (2, 2, 0)],
         "lead_b": [(0, 1, 0), (1, 1, 1), (2, 1.5, 2), (3.5, 0.5, 1)]}


def f(x):
    return f"{x:.4g}" if x < 100 else f"{x:.2f}".rstrip("0").rstrip(".")


def scaled(statements, scale):
    # Every layer's gain times the bed's scale: the beds' own loudness, set here rather than by
    # the bank's level, whose gain stays below the engine's bound of four.
    return [f"gain {float(s.split()[1]) * scale:.4g}" if s.startswith("gain ") else s
            for s in statements]


def bed(spec):
    return "; ".join(scaled(bed_statements(spec), spec["scale"]))


def voice(hz, seconds, level, partials):
    # One note of a few harmonics falling as 1/k: a soft saw without the stepped waveform's
    # aliasing.
    out = []
    for k in range(1, partials + 1):
        if hz * k > 9000:
            break
        out += [f"gain {level / k:.4g}", f"sine {f(hz * k)} {seconds:g}"]
    return out


def drums(t0, second):
    out = []
    if not second:
        # Kick on every beat, a hat on every off-beat alternating left and right.
        out += ["pan 0", "gain 0.09", "shape 0.002 0.06", f"repeat 4 {BEAT:g}", f"at {t0:g}",
                "sweep 160 50 0.4"]
        for side, start in ((-0.6, BEAT / 2), (0.6, BEAT * 1.5)):
            out += [f"pan {side:g}", "gain 0.09", "shape 0.001 0.03", f"repeat 2 {2 * BEAT:g}",
                    f"at {t0 + start:g}", "noise 0.12"]
    else:
        # Kick on one and the and of two, a snare-like burst on two and four, sixteenth hats.
        out += ["pan 0", "gain 0.09", "shape 0.002 0.06", "repeat 1 0", f"at {t0:g}",
                "sweep 160 50 0.4", f"at {t0 + 1.5 * BEAT:g}", "sweep 160 50 0.4"]
        out += ["pan 0.2", "gain 0.07", "shape 0.002 0.08", f"repeat 2 {2 * BEAT:g}",
                f"at {t0 + BEAT:g}", "noise 0.25", "gain 0.06", "sine 210 0.2"]
        for i in range(16):
            side = -0.7 if i % 2 == 0 else 0.7
            level = 0.06 if i % 4 == 2 else 0.035
            out += [f"pan {side:g}", f"gain {level:g}", "shape 0.0005 0.015", "repeat 1 0",
                    f"at {t0 + i * BEAT / 4:g}", "noise 0.06"]
    return out


def bar_statements(spec, t0, chord, texture):
    root, pad = chord
    lead = texture.startswith("lead")
    out = []
    if spec["drums"]:
        out += drums(t0, lead)
    # Bass: eighth notes of a few sine partials, kept under the pads.
    out += ["pan 0", "shape 0.006 0.09", f"repeat 8 {BEAT / 2:g}", f"at {t0:g}"]
    out += voice(root * 2, 0.45, 0.09, 4)
    out += ["repeat 1 0"]
    # Pads: the chord spread left, middle, right, rising slowly and held over the bar line.
    out += ["shape 0.3 0.9"]
    for side, note in ((-0.7, pad[0]), (0.1, pad[1]), (0.7, pad[2])):
        out += [f"pan {side:g}", f"at {t0:g}"] + voice(note, 3.0, 0.035, 6)
    if not lead:
        # The arpeggio an octave up in eighths across the field, climbing or falling.
        notes = [pad[0] * 2, pad[1] * 2, pad[2] * 2, pad[0] * 4]
        if texture == "arp_down":
            notes = notes[::-1]
        out += ["shape 0.002 0.12"]
        for i in range(8):
            side = (-0.6, -0.2, 0.2, 0.6)[i % 4]
            out += [f"pan {side:g}", f"at {t0 + i * BEAT / 2:g}"]
            out += voice(notes[i % 4], 0.5, 0.05, 3)
    else:
        # A lead two octaves up on the chord's tones; the first line has a quiet answer in
        # sixteenths.
        out += ["shape 0.01 0.35"]
        for beat, length, tone in LEADS[texture]:
            note = pad[tone] * (2 if pad[tone] >= 330 else 4)
            out += ["pan -0.25", f"at {t0 + beat * BEAT:g}"] + voice(note, length * BEAT + 0.3, 0.05, 3)
        if texture == "lead_a":
            out += ["shape 0.002 0.05"]
            for i, tone in enumerate((0, 2, 1, 2)):
                out += ["pan 0.55", f"at {t0 + 3 * BEAT + i * BEAT / 4:g}"]
                out += voice(pad[tone] * 2, 0.2, 0.03, 2)
    return out


def bed_statements(spec):
    out = [f"wrap {LOOP:g}", "seed 7"]
    chords = spec["chords"]
    for phrase, shift in enumerate(SHIFTS):
        texture = TEXTURES[phrase % len(TEXTURES)]
        for bar in range(4):
            t0 = phrase * PHRASE + bar * BAR
            out += scaled(bar_statements(spec, t0, chords[(bar + shift) % 4], texture),
                          LEVELS[texture])
    return out


def tension():
    # Sixteenth ticks left and right over a quiet high drone, on the beds' grid (8 s, mono mix).
    return "; ".join([
        "wrap 8", "gain 0.4", "shape 0.001 0.012", "repeat 32 0.25", "at 0", "sine 1760 0.1",
        "gain 0.25", "repeat 32 0.25", "at 0.125", "sine 2637 0.1", "repeat 1 0",
        "shape 0 0", "gain 0.08", "at 0", "sine 880 8", "sine 1320 8"])


def main():
    print("# The music beds (bank B): the front end's and one per game mode, each a 64-second")
    print("# stereo loop at 120 beats a minute (a beat every 0.5 s, which numbered bank 3's beat")
    print("# clock follows) of eight phrases, compressed. Written by scripts/music_beds.py.")
    print("set music")
    for name, spec in BEDS.items():
        print(f'entry {name} opus synth "{bed(spec)}" bitrate 64k loop 0 end')
    print("# The tension layer: sixteenth-note ticks over a high drone, on the same grid as the beds.")
    print(f'entry tension opus synth "{tension()}" bitrate 64k loop 0 end')


if __name__ == "__main__":
    main()
