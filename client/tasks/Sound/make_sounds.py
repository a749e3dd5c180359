#!/usr/bin/env python3
"""Writes the alerts' sounds: notification.wav (two short rising tones) and
reminder.wav (three chimes). Our own sounds; run again to remake."""
import math
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.45):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        # A soft attack and a decaying tail, so that no tone clicks.
        env = min(1.0, i / (RATE * 0.01)) * math.exp(-3.0 * i / n)
        out.append(volume * env * math.sin(2 * math.pi * freq * i / RATE))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("notification.wav", tone(880, 0.12) + silence(0.04) + tone(1175, 0.18))
write("reminder.wav",
      tone(660, 0.25) + silence(0.08) + tone(660, 0.25) + silence(0.08) + tone(990, 0.4))
