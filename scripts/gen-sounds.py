#!/usr/bin/env python3
"""Writes the game's sounds into content/audio/ as 16-bit mono WAV files.

Everything is synthesised here, so an artist can replace any file with a
recording of the same name. Loops are built to join without a click: their
tones run a whole number of cycles, and noise loops fade their end into
their start. Plain Python (no numpy), about two seconds to run.
"""
import math
import os
import random
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 22050
TAU = 2 * math.pi


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak) * 32767
    data = b"".join(struct.pack("<h", int(max(-1, min(1, s)) * scale)) for s in samples)
    with wave.open(os.path.join(ROOT, "content", "audio", name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def seconds(s):
    return range(int(RATE * s))


def lowpass(samples, cutoff):
    a = 1 - math.exp(-TAU * cutoff / RATE)
    out, y = [], 0.0
    for x in samples:
        y += a * (x - y)
        out.append(y)
    return out


def loop_join(samples, fade):
    """Fades the last `fade` seconds into the start, then drops them."""
    n = int(RATE * fade)
    body = samples[:-n]
    for i in range(n):
        t = i / n
        body[i] = body[i] * t + samples[len(samples) - n + i] * (1 - t)
    return body


def engine():
    # 60 Hz for one second: the game speeds it up with the revs. The
    # fundamental stays the strongest partial so the note reads as one pitch.
    out = []
    for i in seconds(1.0):
        t = i / RATE
        s = sum(math.sin(TAU * 60 * k * t + k * 0.7) / k ** 1.3 for k in range(1, 8))
        s *= 0.85 + 0.15 * math.sin(TAU * 30 * t)  # the firing pulse
        out.append(s)
    return out


def screech():
    rnd = random.Random(3)
    out = []
    for i in seconds(1.0):
        t = i / RATE
        wobble = 40 * math.sin(TAU * 7 * t)
        phase = TAU * 1700 * t - 40 / 7 * math.cos(TAU * 7 * t)
        out.append(math.sin(phase) * 0.6 + math.sin(2 * phase + wobble * 0.01) * 0.2
                   + rnd.uniform(-0.25, 0.25))
    return out


def crash():
    rnd = random.Random(5)
    noise = lowpass([rnd.uniform(-1, 1) for _ in seconds(0.9)], 2500)
    out = []
    for i, n in enumerate(noise):
        t = i / RATE
        thump = math.sin(TAU * (70 - 30 * t) * t) * math.exp(-t * 9)
        out.append(n * 2.2 * math.exp(-t * 6) + thump * 0.8)
    return out


def siren():
    # A two-second wail between 650 and 1350 Hz; the phase is integrated so
    # the sweep stays smooth.
    out, phase = [], 0.0
    for i in seconds(2.0):
        t = i / RATE
        f = 1000 - 350 * math.cos(TAU * t / 2.0)
        phase += TAU * f / RATE
        out.append(math.sin(phase) * 0.8 + math.sin(3 * phase) * 0.15)
    return out


def ambient():
    # Distant traffic: a low rumble with slow swells, and now and then a horn far off.
    rnd = random.Random(11)
    rumble = lowpass(lowpass([rnd.uniform(-1, 1) for _ in seconds(6.2)], 300), 300)
    out = []
    for i, r in enumerate(rumble):
        t = i / RATE
        swell = 0.7 + 0.3 * math.sin(TAU * t / 3.1)
        horn = 0.0
        for start, hz in ((1.3, 415), (4.4, 370)):
            if start <= t < start + 0.35:
                horn += 0.05 * math.sin(TAU * hz * t) * math.sin(math.pi * (t - start) / 0.35)
        out.append(r * 4 * swell + horn)
    return loop_join(out, 0.2)


def click():
    return [math.sin(TAU * 1800 * i / RATE) * math.exp(-i / RATE * 160) for i in seconds(0.04)]


def walkie():
    rnd = random.Random(7)
    out = []
    for i in seconds(0.4):
        t = i / RATE
        beep = math.sin(TAU * 900 * t) if t < 0.12 or 0.2 < t < 0.32 else 0
        out.append(beep * 0.6 + rnd.uniform(-0.15, 0.15))
    return out


def menu_music():
    # Eight bars at 120 beats a minute, 16 seconds: a bass line, pads and an
    # arpeggio over A minor, F, C and G.
    chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)] * 2
    beat = 0.5

    def hz(note):
        return 440 * 2 ** ((note - 69) / 12)

    out = []
    for i in seconds(len(chords) * 4 * beat):
        t = i / RATE
        bar = int(t / (4 * beat))
        in_beat = (t % beat) / beat
        step = int(t / (beat / 2)) % 8
        chord = chords[bar]
        bass = math.sin(TAU * hz(chord[0] - 12) * t) * math.exp(-in_beat * 2.5) * 0.5
        pad = sum(math.sin(TAU * hz(n) * t) for n in chord) * 0.08
        note = chord[step % 3] + (12 if step >= 4 else 0)
        in_step = (t % (beat / 2)) / (beat / 2)
        arp = math.sin(TAU * hz(note) * t) * math.exp(-in_step * 5) * 0.25
        out.append(bass + pad + arp)
    return out


def main():
    os.makedirs(os.path.join(ROOT, "content", "audio"), exist_ok=True)
    sounds = {"engine": engine, "screech": screech, "crash": crash, "siren": siren,
              "ambient": ambient, "button_click": click, "walkie": walkie,
              "menu_music": menu_music}
    for name, make in sounds.items():
        write(name, make())
    print(f"wrote {len(sounds)} sounds into content/audio/")


if __name__ == "__main__":
    main()
