#!/usr/bin/python3
"""Synthesises every sound of the game with sox into assets/sounds/.

Run:  /usr/bin/python3 tools/sound/make_sounds.py     (needs /usr/bin/sox with Ogg Vorbis)
Effects are 22.05 kHz mono WAV; the music is a 32-second Ogg Vorbis loop. The output is
committed, so building the game needs neither Python nor sox."""
import os
import shutil
import subprocess
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "sounds")
RATE = "22050"
SOX = shutil.which("sox") or "/usr/bin/sox"

NOTE = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def freq(name):
    """'A4' -> 440 Hz."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE[pitch] + 12 * (octave - 4) - 9) / 12)


def sox(*args):
    subprocess.run([SOX, *map(str, args)], check=True)


def tone(path, dur, wave, f, fade_out=None, vol=1.0, extra=()):
    fade_out = dur * 0.8 if fade_out is None else fade_out
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", path, "synth", dur, wave, f, "vol", vol,
        "fade", "q", 0.005, dur, fade_out, *extra)


def concat(out, parts):
    sox(*parts, out)


# A little room sound so the chimes do not end dry; the pad leaves space for the tail.
ROOM = ("pad", 0, 0.25, "reverb", 25, 50, 40)


def effects(tmp):
    def t(name):
        return os.path.join(tmp, name)

    # Coin: two bright blips, a fifth apart.
    tone(t("c1.wav"), 0.07, "sine", freq("B5"), 0.02, 0.7)
    tone(t("c2.wav"), 0.28, "sine", freq("E6"), 0.25, 0.7)
    concat(t("c.wav"), [t("c1.wav"), t("c2.wav")])
    sox(t("c.wav"), os.path.join(OUT, "coin.wav"), *ROOM, "gain", "-n", "-3")

    # Button: a short soft pop.
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", os.path.join(OUT, "button.wav"), "synth", 0.07, "sine", "900-500",
        "fade", "q", 0.002, 0.07, 0.05, "gain", "-n", "-4")

    # Button fill: a rising sweep for a bar that fills.
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", os.path.join(OUT, "button_fill.wav"), "synth", 0.35, "triangle",
        "400-1400", "fade", "q", 0.01, 0.35, 0.12, "gain", "-n", "-6")

    # Happy customers: a rising third, a quick arpeggio, a bright chirp.
    tone(t("h1.wav"), 0.12, "sine", freq("C6"), 0.05, 0.6)
    tone(t("h2.wav"), 0.3, "sine", freq("E6"), 0.25, 0.6)
    concat(t("h.wav"), [t("h1.wav"), t("h2.wav")])
    sox(t("h.wav"), os.path.join(OUT, "happy_1.wav"), *ROOM, "gain", "-n", "-5")
    parts = []
    for i, n in enumerate(("G5", "C6", "E6", "G6")):
        p = t(f"a{i}.wav")
        tone(p, 0.09 if i < 3 else 0.3, "sine", freq(n), 0.04 if i < 3 else 0.26, 0.6)
        parts.append(p)
    concat(t("a.wav"), parts)
    sox(t("a.wav"), os.path.join(OUT, "happy_2.wav"), *ROOM, "gain", "-n", "-5")
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", os.path.join(OUT, "happy_3.wav"), "synth", 0.25, "sine", "700-1500",
        "fade", "q", 0.01, 0.25, 0.1, "tremolo", 18, 40, "gain", "-n", "-6")

    # Unhappy customers: a falling pair of notes, a low disappointed hum.
    tone(t("u1.wav"), 0.16, "triangle", freq("E4"), 0.06, 0.6)
    tone(t("u2.wav"), 0.32, "triangle", freq("C4"), 0.28, 0.6)
    concat(t("u.wav"), [t("u1.wav"), t("u2.wav")])
    sox(t("u.wav"), os.path.join(OUT, "unhappy_1.wav"), "gain", "-n", "-5")
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", os.path.join(OUT, "unhappy_2.wav"), "synth", 0.45, "triangle",
        "260-170", "fade", "q", 0.02, 0.45, 0.2, "tremolo", 7, 50, "gain", "-n", "-6")


# Music: 16 bars of 4 beats at 120 BPM = 32 s; chords I - vi - IV - V in C, twice with variation.
BEAT = 0.5
CHORDS = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
MELODY = [  # (note or None, beats) per bar
    [("E5", 1), ("G5", 1), ("E5", 1), ("C5", 1)],
    [("A4", 1.5), ("C5", 0.5), ("E5", 2)],
    [("F5", 1), ("E5", 1), ("C5", 1), ("A4", 1)],
    [("B4", 1), ("D5", 1), ("G5", 2)],
    [("G5", 1), ("E5", 0.5), ("G5", 0.5), ("C6", 2)],
    [("A5", 1), ("G5", 1), ("E5", 2)],
    [("F5", 1), ("A5", 1), ("G5", 1), ("F5", 1)],
    [("D5", 2), (None, 1), ("G4", 1)],
]


def music(tmp):
    def t(name):
        return os.path.join(tmp, name)

    bass, chords, melody, hats = [], [], [], []
    n = 0
    for rep in range(2):
        for bar in range(8):
            root, chord = CHORDS[bar % 4]
            # bass: root on beats 1 and 3, the octave on 2 and 4
            for b in range(4):
                p = t(f"b{n}_{b}.wav")
                note = root if b % 2 == 0 else root[:-1] + str(int(root[-1]) + 1)
                tone(p, BEAT, "pluck", freq(note), BEAT * 0.6, 0.9)
                bass.append(p)
            # chords: soft stabs on the off-beats
            for b in range(4):
                pr, ps = t(f"r{n}_{b}.wav"), t(f"s{n}_{b}.wav")
                sox("-n", "-r", RATE, "-c", "1", "-b", "16", pr, "trim", 0, BEAT / 2)
                notes = []
                for j, note in enumerate(chord):
                    pn = t(f"s{n}_{b}_{j}.wav")
                    tone(pn, BEAT / 2, "triangle", freq(note), 0.15, 1.0)
                    notes.append(pn)
                sox("-m", *notes, ps, "vol", 0.9)
                chords += [pr, ps]
            # melody: the tune, quieter the first time round
            for k, (note, beats) in enumerate(MELODY[bar if rep == 1 else bar % 4]):
                p = t(f"m{n}_{k}.wav")
                d = beats * BEAT
                if note is None:
                    sox("-n", "-r", RATE, "-c", "1", "-b", "16", p, "trim", 0, d)
                else:
                    tone(p, d, "square", freq(note), d * 0.7, 0.22 if rep == 0 else 0.3)
                melody.append(p)
            # hats: noise ticks on every half beat
            for b in range(8):
                p = t(f"h{n}_{b}.wav")
                sox("-n", "-r", RATE, "-c", "1", "-b", "16", p, "synth", BEAT / 2, "whitenoise", "vol",
                    0.12 if b % 2 else 0.2, "fade", "q", 0.001, BEAT / 2, BEAT / 2 - 0.03, "highpass", 6000)
                hats.append(p)
            n += 1
    tracks = []
    for name, parts in (("bass", bass), ("chords", chords), ("melody", melody), ("hats", hats)):
        out = t(f"{name}.wav")
        raw = t(f"{name}_raw.wav")
        # concatenate in chunks to keep command lines short
        chunk = []
        for i in range(0, len(parts), 64):
            c = t(f"{name}_chunk{i}.wav")
            concat(c, parts[i:i + 64])
            chunk.append(c)
        concat(raw, chunk)
        # the square-wave tune gets its edges rounded off
        sox(raw, out, *(("lowpass", 2500) if name == "melody" else ("gain", 0)))
        tracks.append(out)
    mixed = t("mix.wav")
    sox("-m", "-v", 0.32, tracks[0], "-v", 0.26, tracks[1], "-v", 0.3, tracks[2], "-v", 0.12, tracks[3], mixed,
        "trim", 0, 32, "gain", "-n", "-6")
    sox(mixed, "-C", 3, os.path.join(OUT, "music.ogg"))


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        effects(tmp)
        music(tmp)
    for f in sorted(os.listdir(OUT)):
        print(f, os.path.getsize(os.path.join(OUT, f)))


if __name__ == "__main__":
    main()
