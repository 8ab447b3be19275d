"""afterglow on a damaged data pack: empty, no pack at all, cut short, with bits flipped, with entries too large
for their buffers. Each run ends as documented: a message and exit 1 when there is no pack to play; otherwise every
entry that cannot be used is named in a message, the rest of the demo runs, and the program exits 0. Never
a crash, a sanitizer report or a hang."""

import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import demo_pack  # noqa: E402  (on the path that faults sets)
import xvfb  # noqa: E402


def folder_with_pack(content):
    folder = tempfile.mkdtemp(prefix="afterglow-damaged-")
    with open(os.path.join(folder, "data"), "wb") as f:
        f.write(content)
    return folder


@xvfb.sanitizers("address")
def test_empty_pack_is_refused_with_exit_1():
    run = faults.run(folder_with_pack(b""))
    assert run.code == 1, run
    assert "the data pack 'data' is 0 bytes long, too short to hold its 4-byte seed" in run.err, run
    assert run.boxes == ["afterglow"], run


@xvfb.sanitizers("address")
def test_a_file_that_is_no_pack_is_refused_by_the_demo_and_the_game_with_one_message():
    jpeg = os.path.join(tempfile.mkdtemp(prefix="afterglow-damaged-"), "picture.jpg")
    demo_pack.picture(jpeg, "red", 64, 48)
    library = os.path.join(faults.BUILD, "lib", "afterglow-sfx.so")
    for case, content, reason in (("random bytes", random.Random(9).randbytes(50000),
                                   "holds no archive: it has no archive marker after its 4-byte seed"),
                                  ("a JPEG", faults.read(jpeg), "holds no archive: it has no archive marker"),
                                  ("a plain archive", b"Rar!\x1a\x07\x00" + bytes(40), "holds no archive: it has no file entry")):
        for mode in ("demo", "game"):
            folder = folder_with_pack(content)
            program = faults.PROGRAM
            if mode == "game":
                # The game's program finds its sound library beside itself.
                for part in (faults.PROGRAM, library):
                    shutil.copy(part, folder)
                program = os.path.join(folder, "afterglow")
            run = faults.run(folder, program=program)
            assert run.code == 1 and run.boxes == ["afterglow"], f"{case}, {mode}: {run}"
            assert f"the data pack 'data' {reason}" in run.err, f"{case}, {mode}: {run}"
    # The game did run: its arena of 15,000,000 bytes cannot hold a pack the demo's would.
    with open(os.path.join(folder, "data"), "wb") as f:
        f.write(bytes(16000000))
    run = faults.run(folder, program=program)
    assert "(13951424 bytes free)" in run.err, run


@xvfb.sanitizers("address")
def test_pack_cut_short_plays_what_is_left():
    pack = faults.read(faults.default_pack())
    # The demo's entries come first and the game's last: a cut near the end costs the demo nothing.
    for fraction, demo_entries_lost in ((0.02, True), (0.3, True), (0.7, True), (0.99, False)):
        cut = pack[:int(len(pack) * fraction)]
        run = faults.run(folder_with_pack(cut), escape_after_frames=30)
        faults.assert_ended_as_documented(run)
        assert run.code == 0, f"cut at {fraction:.0%}: {run}"
        assert bool(run.boxes) == demo_entries_lost, f"cut at {fraction:.0%}: {run}"


@xvfb.sanitizers("address")
def test_flipped_bits_are_refused_entry_by_entry():
    pack = faults.read(faults.default_pack())
    for seed, flips in ((1, 1), (2, 1), (3, 16), (4, 200), (5, 5000)):
        rng = random.Random(seed)
        damaged = bytearray(pack)
        for _ in range(flips):
            damaged[rng.randrange(len(damaged))] ^= 1 << rng.randrange(8)
        run = faults.run(folder_with_pack(bytes(damaged)), escape_after_frames=30)
        faults.assert_ended_as_documented(run)


@xvfb.sanitizers("address")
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
