#!/usr/bin/env python3
"""Makes the speech-like sample the audio tuning wizard plays, as raw 16 kHz
mono 16-bit little-endian samples (standard library only).

    scripts/make_demo_speech.py <program folder>

writes "config/UserDemoSpeech.pcm" under the program folder: six seconds of
voiced syllables (a pulse train whose pitch glides between 110 and 180 Hz,
shaped by three vowel formants that change with every syllable) with short
pauses between words, so that a speaker test sounds like someone talking.
"""
import math
import os
import struct
import sys

RATE = 16000
SECONDS = 6.0
# Formant frequencies (Hz) of a few vowels: a, e, i, o, u.
VOWELS = [(730, 1090, 2440), (530, 1840, 2480), (270, 2290, 3010), (570, 840, 2410), (300, 870, 2240)]
BANDWIDTH = (90, 110, 170)


class Resonator:
    """A two-pole resonance at a frequency with a bandwidth."""

    def __init__(self):
        self.y1 = self.y2 = 0.0

    def run(self, x, freq, bw):
        r = math.exp(-math.pi * bw / RATE)
        a1 = 2 * r * math.cos(2 * math.pi * freq / RATE)
        a2 = -r * r
        y = (1 - r) * x + a1 * self.y1 + a2 * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "config")
    os.makedirs(folder, exist_ok=True)
    filters = [Resonator() for _ in range(3)]
    phase = 0.0
    samples = []
    syllable = 0.22  # seconds
    for n in range(int(RATE * SECONDS)):
        t = n / RATE
        index = int(t / syllable)
        into = (t % syllable) / syllable
        word_gap = index % 4 == 3  # every fourth syllable is a pause
        pitch = 145 + 35 * math.sin(2 * math.pi * 0.7 * t) + 10 * math.sin(2 * math.pi * 3.1 * t)
        phase += pitch / RATE
        pulse = 1.0 if phase >= 1.0 else 0.0
        phase -= math.floor(phase)
        vowel = VOWELS[(index * 3) % len(VOWELS)]
        x = pulse
        y = 0.0
        for f, freq, bw in zip(filters, vowel, BANDWIDTH):
            y += f.run(x, freq, bw)
        envelope = 0.0 if word_gap else math.sin(math.pi * into) ** 0.6
        samples.append(y * envelope)
    peak = max(abs(s) for s in samples) or 1.0
    data = b"".join(struct.pack("<h", int(round(s / peak * 0.7 * 32767))) for s in samples)
    with open(os.path.join(folder, "UserDemoSpeech.pcm"), "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
