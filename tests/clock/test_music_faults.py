"""afterglow with music it cannot play, and with no audio device: tracks that are not MP3 are named and
their parts end at once, so the demo ends within moments with exit 0; a device that cannot be opened gives
way to silent output that still runs the timeline in real time."""

import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402


def folder_with(entries):
    folder = tempfile.mkdtemp(prefix="afterglow-music-")
    faults.write_pack(folder, entries)
    return folder


@xvfb.sanitizers("address")
def test_tracks_that_are_not_mp3_are_named_and_the_demo_ends_at_once():
    noise = random.Random(7).randbytes(300000)
    entries = faults.replaced(faults.default_entries(), MUSIC_MP3=b"ID3" + noise, MUSIC1_MP3=noise[::-1])
    run = faults.run(folder_with(entries), timeout=60)
    assert run.code == 0 and not run.escaped, run
    for name in ("MUSIC.MP3", "MUSIC1.MP3"):
        assert f"{name}: not an MP3 track" in run.err, f"{name} not named: {run}"
    assert run.boxes.count("afterglow") == 2, run


@xvfb.sanitizers("address")
def test_without_an_audio_device_the_music_runs_silently():
    run = faults.run(folder_with(faults.default_entries()), escape_after_frames=120,
                     SDL_AUDIODRIVER="no-such-device")
    assert "no audio output" in run.err and "the music runs silently" in run.err, run
    # Part one lasts a minute on a track that plays; one that could not would end the demo at once.
    assert run.escaped and run.code == 0, run
    assert not run.boxes, run


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
