#!/usr/bin/env python3
"""Makes the codec benchmark's corpus from files of this machine: text, an executable, JPEGs, an MP3 and
PCM WAVs. The sound is the instrument recordings of the General MIDI sound font that the game mode uses;
the pictures and the MP3 are encoded from it and from ffmpeg's test patterns.

    bench/make_corpus.py FOLDER      then: build/bench/codec_bench FOLDER/*
"""

import glob
import os
import shutil
import struct
import subprocess
import sys


def sound_font_samples(path):
    """The raw 16-bit mono sample data of a SoundFont 2 file (its sdta/smpl chunk)."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if tag == b"LIST" and data[at + 8:at + 12] == b"sdta":
            inner = at + 12
            while inner + 8 <= at + 8 + size:
                itag, isize = data[inner:inner + 4], struct.unpack("<I", data[inner + 4:inner + 8])[0]
                if itag == b"smpl":
                    return data[inner + 8:inner + 8 + isize]
                inner += 8 + isize + (isize & 1)
        at += 8 + size + (size & 1)
    sys.exit(f"make_corpus: no sample data in {path}")


def write_wav(path, pcm, rate, channels, bits):
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits))
        f.write(b"data" + struct.pack("<I", len(pcm)) + pcm)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    # Text: the Python standard library's sources, about 2 MB of them.
    text = b""
    for path in sorted(glob.glob("/usr/lib/python3*/*.py")):
        with open(path, "rb") as f:
            text += f.read()
        if len(text) > 2_000_000:
            break
    with open(os.path.join(out, "python-sources.txt"), "wb") as f:
        f.write(text)

    # An executable.
    shutil.copy(shutil.which("git"), os.path.join(out, "git.bin"))

    # Sound: 16-bit mono recordings at 22,050 Hz; the same as 8-bit; and 16-bit stereo at 44,100 Hz.
    samples = sound_font_samples(os.path.realpath("/usr/share/sounds/sf2/TimGM6mb.sf2"))[:3_000_000]
    mono = os.path.join(out, "instruments-16bit-mono.wav")
    write_wav(mono, samples, 22050, 1, 16)
    eight = bytes(((b + 128) & 0xFF) for b in samples[1::2])
    write_wav(os.path.join(out, "instruments-8bit-mono.wav"), eight[:1_000_000], 22050, 1, 8)
    stereo = os.path.join(out, "instruments-16bit-stereo.wav")
    run("sox", mono, "-r", "44100", stereo, "remix", "1", "1v0.6", "trim", "0", "12")

    # An MP3 of it, and JPEGs of test patterns and of the font's sound as a spectrum picture.
    run("ffmpeg", "-y", "-i", stereo, "-c:a", "libmp3lame", "-b:a", "128k", os.path.join(out, "instruments.mp3"))
    run("ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:duration=1", "-frames:v", "1", "-q:v", "3",
        os.path.join(out, "testsrc.jpg"))
    run("ffmpeg", "-y", "-f", "lavfi", "-i", "mandelbrot=size=640x480", "-frames:v", "1", "-q:v", "2",
        os.path.join(out, "mandelbrot.jpg"))
    run("ffmpeg", "-y", "-i", stereo, "-lavfi", "showspectrumpic=s=640x480", "-q:v", "2",
        os.path.join(out, "spectrum.jpg"))


if __name__ == "__main__":
    main()
