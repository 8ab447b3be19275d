"""afterglow-assets' importers on what users bring beyond the plain cases: a phone camera's photo, a game's
animated model, a model whose texture coordinates say nothing, audio files cut short; and on files made to
exhaust the model reader's memory or time, which end in a refusal naming the limit met."""

import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xvfb  # noqa: E402
from test_assets_tool import ASSETS, output, read, run, write  # noqa: E402


def folder():
    return tempfile.mkdtemp(prefix="afterglow-import-edges-")


def make(*command):
    """Runs a program that makes a fixture (sox, ffmpeg, ImageMagick's convert)."""
    result = run(*command)
    assert result.returncode == 0, f"{command}: {output(result)}"


def decoded_seconds(path):
    """How long ffmpeg finds the audio file to play, by decoding all of it."""
    result = run("ffmpeg", "-v", "quiet", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "48000", "-")
    return len(result.stdout) / 2 / 48000


@xvfb.sanitizers("address")
def test_cut_audio_files_are_described_by_what_they_hold():
    # A 3 s tone in each format, cut; the length is what decodes, as ffmpeg finds it, and a file whose own
    # header or last page stated more says it is cut short.
    work = folder()
    tone = os.path.join(work, "tone.wav")
    make("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "3", "sine", "1000", "vol", "0.5")
    encoders = {"ogg": ["-c:a", "libvorbis"], "opus": ["-c:a", "libopus"], "flac": []}
    for extension, codec in encoders.items():
        make("ffmpeg", "-v", "error", "-i", tone, *codec, os.path.join(work, "tone." + extension))
    cases = [
        # (case, file, share kept, what the description says after the length)
        ("Ogg Vorbis cut to 99%", "tone.ogg", 0.99, "Ogg Vorbis, 48000 Hz, 2 channels, {} s, cut short"),
        ("Ogg Opus cut to 99%", "tone.opus", 0.99, "Ogg Opus, 48000 Hz, 2 channels, {} s, cut short"),
        ("Ogg Opus cut to half", "tone.opus", 0.5, "Ogg Opus, 48000 Hz, 2 channels, {} s, cut short"),
        ("FLAC cut to half", "tone.flac", 0.5, "FLAC, 48000 Hz, 2 channels, {} s, cut short of the 3.00 s it states"),
        ("WAV cut to half", "tone.wav", 0.5, "WAV, 48000 Hz, 2 channels, {} s)"),
        ("Ogg Opus whole", "tone.opus", 1, "Ogg Opus, 48000 Hz, 2 channels, 3.00 s)"),
    ]
    for case, name, share, described in cases:
        whole = read(os.path.join(work, name))
        cut = os.path.join(work, "cut-" + name)
        write(cut, whole[:int(len(whole) * share)])
        seconds = decoded_seconds(cut)
        out = os.path.join(work, "OUT.WAV")
        result = run(ASSETS, "sound", cut, out)
        text = output(result)
        assert result.returncode == 0, f"{case}: {text}"
        expected = described.format(f"{seconds:.2f}")
        assert expected in text and "fade" not in text, f"{case}: expected '{expected}' in: {text}"

    # A track of a cut file plays what it holds, then silence; one that holds nothing is refused.
    opus = read(os.path.join(work, "tone.opus"))
    cut = os.path.join(work, "cut.opus")
    write(cut, opus[:int(len(opus) * 0.99)])
    seconds = decoded_seconds(cut)
    result = run(ASSETS, "track", cut, os.path.join(work, "MUSIC.MP3"), "--part", "1")
    assert result.returncode == 0, output(result)
    assert f"{seconds:.2f} s, cut short; plays 0.00 s to {seconds:.2f} s of it, then {63 - seconds:.2f} s of " \
           "silence" in output(result), output(result)
    vorbis = read(os.path.join(work, "tone.ogg"))
    empty = os.path.join(work, "empty.ogg")
    write(empty, vorbis[:len(vorbis) // 2])
    assert decoded_seconds(empty) == 0, "the fixture: the Vorbis stream's first audio page lies past the cut"
    result = run(ASSETS, "sound", empty, os.path.join(work, "EMPTY.WAV"))
    assert result.returncode == 1 and "0.00 s, cut short: it holds no samples" in output(result), output(result)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
