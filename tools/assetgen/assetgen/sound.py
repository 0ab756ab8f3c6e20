"""Music loops and sound effects: synthesised in plain Python, encoded to MP3 with lame.

All noise comes from a fixed linear congruential generator, so every run writes the same
samples; lame is run without tags that could carry a date.
"""

import math
import os
import struct
import subprocess
import tempfile
import wave

RATE = 22050


class Noise:
    """A fixed 32-bit LCG; values in [-1, 1)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / 8388608.0 - 1.0


def _osc(kind, phase):
    p = phase - math.floor(phase)
    if kind == "sine":
        return math.sin(2 * math.pi * p)
    if kind == "square":
        return 1.0 if p < 0.5 else -1.0
    if kind == "pulse":
        return 1.0 if p < 0.25 else -1.0
    if kind == "tri":
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    return 2 * p - 1  # saw


class Track:
    def __init__(self, seconds):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n

    def note(self, start, dur, freq, kind="square", vol=0.3, attack=0.005, release=0.05,
             slide=None, vibrato=0.0, wrap=False):
        """A note from `start` seconds, `dur` long; slide: end frequency of a glide."""
        i0 = int(start * RATE)
        length = int(dur * RATE)
        rel = int(release * RATE)
        att = max(1, int(attack * RATE))
        phase = 0.0
        total = length + rel
        for k in range(total):
            i = i0 + k
            if i >= self.n:
                if not wrap:
                    break
                i -= self.n
            t = k / RATE
            f = freq
            if slide is not None:
                f = freq + (slide - freq) * min(1.0, k / max(1, length))
            if vibrato:
                f *= 1 + 0.01 * math.sin(2 * math.pi * vibrato * t)
            phase += f / RATE
            if k < att:
                env = k / att
            elif k < length:
                env = 1.0
            else:
                env = max(0.0, 1 - (k - length) / max(1, rel))
            self.buf[i] += vol * env * _osc(kind, phase)

    def noise(self, start, dur, vol, seed, decay=30.0, lowpass=0.5, wrap=False):
        rng = Noise(seed)
        i0 = int(start * RATE)
        prev = 0.0
        for k in range(int(dur * RATE)):
            i = i0 + k
            if i >= self.n:
                if not wrap:
                    break
                i -= self.n
            prev = prev + lowpass * (rng.next() - prev)
            self.buf[i] += vol * math.exp(-decay * k / RATE) * prev

    def kick(self, start, vol=0.6, wrap=False):
        i0 = int(start * RATE)
        phase = 0.0
        for k in range(int(0.18 * RATE)):
            i = i0 + k
            if i >= self.n:
                if not wrap:
                    break
                i -= self.n
            t = k / RATE
            phase += (50 + 110 * math.exp(-t * 30)) / RATE
            self.buf[i] += vol * math.exp(-t * 14) * math.sin(2 * math.pi * phase)

    def peak(self):
        return max(1e-9, max(abs(v) for v in self.buf))

    def pcm(self, scale):
        """16-bit samples of the track multiplied by scale."""
        return b"".join(struct.pack("<h", int(round(max(-1, min(1, v * scale)) * 32767)))
                        for v in self.buf)


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


# -- music --------------------------------------------------------------------------------

def menu_music():
    """A bright loop at 120 beats per minute: 8 bars, 16 s."""
    beat = 0.5
    t = Track(8 * 4 * beat)
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)] * 2
    melody = [72, 74, 76, 79, 76, 74, 72, None, 69, 72, 74, 76, 74, 72, 69, None,
              65, 69, 72, 74, 72, 69, 67, None, 67, 71, 74, 79, 77, 74, 71, None,
              72, 76, 79, 84, 79, 76, 72, 76, 69, 72, 76, 81, 76, 72, 69, 72,
              65, 69, 72, 77, 72, 69, 65, 69, 67, 71, 74, 79, 74, 71, 67, None]
    for bar, ch in enumerate(chords):
        b0 = bar * 4 * beat
        for k in range(4):
            t.note(b0 + k * beat, beat * 0.45, midi(ch[0] - 24), "tri", 0.35, release=0.05)
            for j, n in enumerate(ch):
                t.note(b0 + k * beat + 0.25, 0.12, midi(n), "pulse", 0.05, release=0.04)
    for k, n in enumerate(melody):
        if n is not None:
            t.note(k * beat / 2, beat / 2 * 0.8, midi(n), "square", 0.11, release=0.06,
                   vibrato=5.0, wrap=True)
    for k in range(32):
        t.noise(k * beat, 0.05, 0.12, 100 + k, decay=60, lowpass=0.9)
    return t


def run_music():
    """A driving loop at 150 beats per minute: 8 bars, 12.8 s."""
    beat = 0.4
    t = Track(8 * 4 * beat)
    roots = [57, 53, 60, 55, 57, 53, 60, 55]
    riff = [0, 7, 12, 7, 3, 7, 12, 15]
    for bar, root in enumerate(roots):
        b0 = bar * 4 * beat
        for k in range(8):
            t.note(b0 + k * beat / 2, beat / 2 * 0.7, midi(root - 24 + (12 if k % 4 == 3 else 0)),
                   "saw", 0.16, release=0.03)
        for k, off in enumerate(riff):
            t.note(b0 + k * beat / 2, beat / 2 * 0.6, midi(root + 12 + off), "square", 0.07,
                   release=0.03, wrap=True)
        for k in range(4):
            t.kick(b0 + k * beat, 0.55)
            if k % 2 == 1:
                t.noise(b0 + k * beat, 0.16, 0.3, 500 + bar * 4 + k, decay=18, lowpass=0.6)
        for k in range(8):
            t.noise(b0 + k * beat / 2, 0.03, 0.07, 900 + bar * 8 + k, decay=90, lowpass=0.95)
    lead = [None, 69, 72, 76, 74, 72, 69, 67, None, 65, 69, 72, 74, 72, 69, 65,
            None, 72, 76, 79, 77, 76, 72, 71, None, 67, 71, 74, 72, 71, 67, 64]
    for k, n in enumerate(lead):
        if n is not None:
            t.note(4 * 4 * beat + k * beat / 2, beat / 2 * 0.85, midi(n), "pulse", 0.08,
                   release=0.05, vibrato=6.0, wrap=True)
    return t


# -- effects ------------------------------------------------------------------------------

def fx_jump():
    t = Track(0.2)
    t.note(0, 0.16, 330, "square", 0.5, release=0.03, slide=880)
    return t


def fx_coin():
    t = Track(0.3)
    t.note(0, 0.06, midi(83), "square", 0.4, release=0.01)
    t.note(0.06, 0.18, midi(88), "square", 0.4, release=0.06)
    return t


def fx_prop():
    t = Track(0.45)
    for k, n in enumerate((72, 76, 79, 84, 88)):
        t.note(k * 0.06, 0.1, midi(n), "pulse", 0.35, release=0.08)
    return t


def fx_fly():
    t = Track(0.7)
    t.noise(0, 0.65, 0.5, 7, decay=3, lowpass=0.15)
    t.note(0, 0.6, 220, "tri", 0.4, release=0.08, slide=990)
    return t


def fx_heart():
    t = Track(0.5)
    t.kick(0, 0.7)
    t.kick(0.16, 0.55)
    t.note(0.25, 0.2, midi(84), "sine", 0.35, release=0.1)
    return t


def fx_die():
    t = Track(0.8)
    for k, n in enumerate((67, 63, 60, 55)):
        t.note(k * 0.15, 0.14, midi(n), "square", 0.35, release=0.05)
    t.note(0.6, 0.15, midi(48), "saw", 0.3, release=0.05, slide=midi(36))
    return t


def fx_plane():
    t = Track(0.9)
    for k in range(4):
        t.note(k * 0.22, 0.11, 880, "square", 0.3, release=0.02)
        t.note(k * 0.22 + 0.11, 0.11, 660, "square", 0.3, release=0.02)
    return t


def fx_press():
    t = Track(0.08)
    t.note(0, 0.03, 1200, "square", 0.4, release=0.02, slide=900)
    return t


def fx_hit():
    t = Track(0.3)
    t.noise(0, 0.25, 0.9, 11, decay=16, lowpass=0.5)
    t.kick(0, 0.8)
    return t


def fx_over():
    t = Track(1.3)
    for k, n in enumerate((72, 71, 70, 69)):
        t.note(k * 0.22, 0.2, midi(n), "square", 0.3, release=0.05, vibrato=6.0)
    t.note(0.9, 0.35, midi(57), "tri", 0.4, release=0.05)
    t.note(0.9, 0.35, midi(45), "saw", 0.2, release=0.05)
    return t


def fx_huge_over():
    t = Track(0.55)
    t.note(0, 0.5, 660, "square", 0.35, release=0.04, slide=110)
    return t


def fx_point():
    t = Track(0.6)
    for k, n in enumerate((79, 84, 91)):
        t.note(k * 0.1, 0.25, midi(n), "sine", 0.35, release=0.15)
    return t


SOUNDS = [
    # (file, kind, what it is, synth)
    ("main.mp3", "music", "menu music loop, 120 bpm", menu_music),
    ("background.mp3", "music", "run music loop, 150 bpm", run_music),
    ("bgm_point.mp3", "effect", "chime (preloaded, not played)", fx_point),
    ("die.mp3", "effect", "falling tones: the hero dies", fx_die),
    ("eat_gold.mp3", "effect", "two-note bling: a coin", fx_coin),
    ("eat_prop.mp3", "effect", "rising arpeggio: a prop", fx_prop),
    ("fly_begin.mp3", "effect", "whoosh and rising tone: flight", fx_fly),
    ("heart.mp3", "effect", "heartbeat and chime: a heart spent", fx_heart),
    ("jump.mp3", "effect", "upward sweep: jump", fx_jump),
    ("plane.mp3", "effect", "two-tone siren: plane warning", fx_plane),
    ("press.mp3", "effect", "short click: button", fx_press),
    ("hit.mp3", "effect", "noise burst and thud: hit", fx_hit),
    ("over.mp3", "effect", "descending tune: game over", fx_over),
    ("hugeOver.mp3", "effect", "downward sweep: giant form ends", fx_huge_over),
]

LAME_ARGS = ["--quiet", "-m", "m", "--noreplaygain", "-q", "2"]

# Every file peaks at -3 dBFS at most once decoded, so music and effects leave the mixer its
# headroom (platform/desktop/SdlAudio.cpp sets the gains on top of this).
PEAK_LIMIT = 10 ** (-3.0 / 20)
# What the samples are scaled to before encoding: MP3 rounds square waves with a ripple that
# overshoots their peak, so the encoded file is measured decoded and scaled again.
PEAK_AIM = 10 ** (-3.2 / 20)
# Lower than this and a file would sound quieter than the others: it is scaled up again.
PEAK_LOW = 10 ** (-3.4 / 20)


def encode_mp3(pcm, bitrate, lame="lame"):
    with tempfile.TemporaryDirectory() as d:
        wav = os.path.join(d, "in.wav")
        mp3 = os.path.join(d, "out.mp3")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm)
        subprocess.run([lame] + LAME_ARGS + ["-b", str(bitrate), wav, mp3], check=True)
        with open(mp3, "rb") as f:
            return f.read()


def decoded_peak(mp3, lame="lame"):
    """The largest sample of the decoded file, as a fraction of full scale."""
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "in.mp3")
        wav = os.path.join(d, "out.wav")
        with open(src, "wb") as f:
            f.write(mp3)
        subprocess.run([lame, "--quiet", "--decode", src, wav], check=True)
        with wave.open(wav, "rb") as w:
            frames = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    return max(abs(v) for v in samples) / 32768.0


def normalised_mp3(track, bitrate, lame="lame"):
    """The track encoded with its decoded peak between PEAK_LOW and PEAK_LIMIT; returns the
    bytes and that peak."""
    scale = PEAK_AIM / track.peak()
    best = None
    for _ in range(8):
        data = encode_mp3(track.pcm(scale), bitrate, lame)
        peak = decoded_peak(data, lame)
        if peak <= PEAK_LIMIT and (best is None or peak > best[1]):
            best = (data, peak)
        if PEAK_LOW <= peak <= PEAK_LIMIT:
            break
        scale *= PEAK_AIM / peak
    if best is None:
        raise SystemExit("sound: cannot bring the decoded peak under -3 dBFS")
    # Noise loses its sharpest peaks to the encoder's filter; such a file may stay a little
    # under PEAK_LOW when its samples already reach full scale before encoding.
    return best


def add_sounds(pack, lame="lame"):
    out = []
    for name, kind, what, fn in SOUNDS:
        track = fn()
        seconds = track.n / RATE
        data, peak = normalised_mp3(track, 48 if kind == "music" else 40, lame)
        pack.add("res/sound/" + name, data, "%s, %.2f s, peak %.1f dBFS: %s"
                 % (kind, seconds, 20 * math.log10(peak), what))
        out.append((name, kind, seconds))
    return out
