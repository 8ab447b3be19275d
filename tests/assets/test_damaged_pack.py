"""afterglow on a damaged data pack: empty, no pack at all, cut short, with bits flipped, with entries too large
for their buffers. Each run ends as documented: a message and exit 1 when there is no pack to play; otherwise every
entry that cannot be used is named in a message, the rest of the demo runs, and the program exits 0. Never
a crash, a sanitizer report or a hang."""

import os
import random
import re
import shutil
import subprocess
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


def damaged_pictures():
    """(case, entry, its bytes, the run mode that loads it, whether the pictures decode whole), made from the
    default entries."""
    entries = dict(faults.default_entries())

    def middle_lost(jpeg):
        # Stuffed 0xFF bytes, which are no code at all, over a stretch in the middle of the picture's scan.
        at = len(jpeg) // 2
        return jpeg[:at] + b"\xff\x00" * 500 + jpeg[at + 1000:]
    return [("cut to 15,000 bytes", "PIC00.JPG", entries["PIC00.JPG"][:15000], "demo", False),
            ("its middle damaged", "SHIP.JPG", middle_lost(entries["SHIP.JPG"]), "demo", False),
            ("bytes after its end", "ENV.JPG", entries["ENV.JPG"] + b"after the end" * 100, "demo", True),
            ("a game's picture cut", "GREETS.JPG", entries["GREETS.JPG"][:len(entries["GREETS.JPG"]) // 2], "game",
             False)]


@xvfb.sanitizers("address")
def test_verify_demo_fails_exactly_where_the_start_up_shows_its_error_box():
    """What the decoder says of a picture that verify --demo refuses, the start-up that loads it shows in its
    "Error!" box and on standard error, naming the same entry; a picture verify passes shows no box."""
    library = os.path.join(faults.BUILD, "lib", "afterglow-sfx.so")
    for case, name, content, mode, whole in damaged_pictures():
        folder = tempfile.mkdtemp(prefix="afterglow-damaged-picture-")
        pack = faults.write_pack(folder, faults.replaced(faults.default_entries(), **{name.replace(".", "_"): content}))
        verified = subprocess.run([faults.PACK_TOOL, "verify", "--demo", pack], capture_output=True, text=True,
                                  timeout=xvfb.scaled(120))
        problems = [line for line in verified.stdout.splitlines() if f"data: {name}: " in line]
        assert (verified.returncode == 0) == whole and len(problems) == (0 if whole else 1), \
            f"{case}: exit {verified.returncode}\n{verified.stdout}"
        program = faults.PROGRAM
        if mode == "game":
            for part in (faults.PROGRAM, library):
                shutil.copy(part, folder)
            program = os.path.join(folder, "afterglow")
        run = faults.run(folder, program=program, escape_after_frames=30)
        faults.assert_ended_as_documented(run)
        assert run.code == 0 and ("Error!" in run.boxes) != whole, f"{case}: {run}"
        if whole:
            continue
        reason = re.search(r"does not decode whole \((.*)\); the (\w+) shows", problems[0])
        assert reason and reason.group(2) == mode, f"{case}: {problems[0]}"
        assert f"afterglow: {name}: {reason.group(1)}" in run.err, f"{case}: verify said {problems[0]!r}; {run}"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
