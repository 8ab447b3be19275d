"""afterglow on a damaged data pack: empty, cut short, with bits flipped, with entries too large for their
buffers. Each run ends as documented: a message and exit 1 when there is no pack to play; otherwise every
entry that cannot be used is named in a message, the rest of the demo runs, and the program exits 0. Never
a crash, a sanitizer report or a hang."""

import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402


def folder_with_pack(content):
    folder = tempfile.mkdtemp(prefix="afterglow-damaged-")
    with open(os.path.join(folder, "data"), "wb") as f:
        f.write(content)
    return folder


def test_empty_pack_is_refused_with_exit_1():
    run = faults.run(folder_with_pack(b""))
    assert run.code == 1, run
    assert "the data pack 'data' is 0 bytes long, too short to hold its 4-byte seed" in run.err, run
    assert run.boxes == ["afterglow"], run


def test_pack_cut_short_plays_what_is_left():
    pack = faults.read(faults.default_pack())
    # The demo's entries come first and the game's last: a cut near the end costs the demo nothing.
    for fraction, demo_entries_lost in ((0.02, True), (0.3, True), (0.7, True), (0.99, False)):
        cut = pack[:int(len(pack) * fraction)]
        run = faults.run(folder_with_pack(cut), escape_after=3)
        faults.assert_ended_as_documented(run)
        assert run.code == 0, f"cut at {fraction:.0%}: {run}"
        assert bool(run.boxes) == demo_entries_lost, f"cut at {fraction:.0%}: {run}"


def test_flipped_bits_are_refused_entry_by_entry():
    pack = faults.read(faults.default_pack())
    for seed, flips in ((1, 1), (2, 1), (3, 16), (4, 200), (5, 5000)):
        rng = random.Random(seed)
        damaged = bytearray(pack)
        for _ in range(flips):
            damaged[rng.randrange(len(damaged))] ^= 1 << rng.randrange(8)
        run = faults.run(folder_with_pack(bytes(damaged)), escape_after=3)
        faults.assert_ended_as_documented(run)


def test_entries_too_large_for_their_buffers_are_named_and_left_out():
    entries = faults.replaced(faults.default_entries(), SHIP_JPG=bytes(3000001), MUSIC_MP3=bytes(3000001),
                              MUSIC1_MP3=bytes(1600001))
    folder = tempfile.mkdtemp(prefix="afterglow-too-large-")
    # Compressed, so that the pack itself leaves the memory arena room for the rest.
    faults.write_pack(folder, entries, store=False)
    run = faults.run(folder)
    assert run.code == 0 and not run.escaped, f"the demo should end at once without its tracks: {run}"
    for name in ("SHIP.JPG", "MUSIC.MP3", "MUSIC1.MP3"):
        assert f"the entry '{name}' is" in run.err, f"{name} not named: {run}"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
