#!/usr/bin/env python3
"""Synthesises the game's sound clips into content/sounds/ (16-bit mono WAV, 22050 Hz).

Every clip is made here from sine, square and noise voices with simple envelopes, so the sounds are ours.
Run it again after changing a recipe; the output is deterministic.
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def env(t, length, attack=0.005, release=0.05):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def tone(freq_fn, length, shape="sine", volume=0.5, attack=0.005, release=0.05):
    out, phase = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        phase += 2 * math.pi * freq_fn(t) / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
            v *= 0.4
        else:  # triangle
            v = 2 / math.pi * math.asin(math.sin(phase))
        out.append(v * volume * env(t, length, attack, release))
    return out


def noise(length, volume=0.3, seed=1, smooth=0.0):
    rnd = random.Random(seed)
    out, last = [], 0.0
    for i in range(int(length * RATE)):
        v = rnd.uniform(-1, 1)
        last = last * smooth + v * (1 - smooth)
        out.append(last * volume * env(i / RATE, length, 0.01, 0.05))
    return out


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def note(n):  # MIDI note number to frequency
    return 440.0 * 2 ** ((n - 69) / 12)


def chime(notes, each, shape="sine", volume=0.4):
    return seq(*[tone(lambda t, f=note(n): f, each, shape, volume, 0.003, each * 0.6) for n in notes])


def music(seed, root, length=8.0):
    rnd = random.Random(seed)
    beat = 0.25
    scale = [0, 2, 4, 7, 9, 12]
    melody, bass = [], []
    for b in range(int(length / beat)):
        n = root + 12 + rnd.choice(scale)
        melody.extend(tone(lambda t, f=note(n): f, beat, "triangle", 0.18, 0.01, 0.12))
    for b in range(int(length / (beat * 4))):
        n = root - 12 + [0, 5, 7, 5][b % 4]
        bass.extend(tone(lambda t, f=note(n): f, beat * 4, "sine", 0.25, 0.02, 0.3))
    return mix(melody, bass)


RECIPES = {
    "button": lambda: tone(lambda t: 880, 0.06, "square", 0.35),
    "pickMoney": lambda: chime([84, 88], 0.07),
    "pickItem": lambda: tone(lambda t: 500 + 1800 * t, 0.12, "sine", 0.45),
    "dropItem": lambda: tone(lambda t: 700 - 2000 * t, 0.14, "sine", 0.45),
    "pay": lambda: chime([79, 76], 0.06, "square", 0.3),
    "newObject": lambda: chime([72, 76, 79, 84], 0.09),
    "car": lambda: mix(tone(lambda t: 60 + 10 * math.sin(t * 30), 0.8, "square", 0.3), noise(0.8, 0.1, 3, 0.8)),
    "bonus": lambda: chime([76, 79, 83, 88], 0.08, "triangle", 0.45),
    "door": lambda: mix(tone(lambda t: 180 - 80 * t, 0.35, "sine", 0.4), noise(0.35, 0.15, 5, 0.9)),
    "upgrade": lambda: tone(lambda t: 400 * 2 ** (t * 5), 0.4, "triangle", 0.4, 0.01, 0.1),
    "review": lambda: chime([81, 85], 0.12),
    "win": lambda: chime([72, 76, 79, 84, 88], 0.12, "triangle", 0.45),
    "reward": lambda: chime([79, 84, 91], 0.1),
    "fail": lambda: chime([64, 60], 0.18, "square", 0.3),
    "water": lambda: noise(4.0, 0.12, 7, 0.97),
    "music1": lambda: music(11, 60),
    "music2": lambda: music(23, 57),
}


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "content" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    for name, make in RECIPES.items():
        write(out / f"{name}.wav", make())
    print(f"wrote {len(RECIPES)} clips to {out}")


if __name__ == "__main__":
    main()
