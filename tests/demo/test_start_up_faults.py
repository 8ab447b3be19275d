"""afterglow on packs built by hand that its start-up cannot load: no pack at all, no archive in it, a pack
too large for the memory arena, and packs that fill the arena up to one of the start-up's loads (the loading
picture or one of part one's, a picture of part two, a mesh, the second track's buffer). Wherever the start-up
stops, the program shows one message box that says why and exits 1: in the demo with its loads running ahead
on threads, in the demo loading in order (a library named as the game's sound library lies beside it and
does not load), and in the game. Never a hang behind the loading picture. And afterglow-pack verify --demo,
which counts each start-up without running it, exits 1 on each of these packs naming where the start-up
stops, with the message it stops with."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402

DEMO_ARENA = 23000000
GAME_ARENA = 15000000
SECOND_TRACK_BUFFER = 1600000
LIBRARY = os.path.join(faults.BUILD, "lib", "afterglow-sfx.so")


def arena_figures(pack):
    """The figures verify --demo gives for each start-up's arena, as numbers by name."""
    out = subprocess.run([faults.PACK_TOOL, "verify", "--demo", pack], capture_output=True, text=True,
                         timeout=120 * xvfb.TIMEOUT_SCALE).stdout
    number = lambda text: int(text.replace(",", ""))  # noqa: E731
    demo = re.search(r"demo arena: [\d,]+ of [\d,]+ bytes \(pack and window ([\d,]+), part-two pictures ([\d,]+), "
                     r"meshes ([\d,]+)", out)
    game = re.search(r"game arena: [\d,]+ of [\d,]+ bytes \(pack and window [\d,]+, pictures ([\d,]+)", out)
    assert demo and game, out
    return {"pack": number(demo.group(1)), "part two": number(demo.group(2)), "meshes": number(demo.group(3)),
            "game pictures": number(game.group(1))}


def picture_claiming(jpeg, width, height):
    """The JPEG with its frame header claiming another size."""
    at = next(i for i in range(len(jpeg) - 1) if jpeg[i] == 0xFF and jpeg[i + 1] in (0xC0, 0xC1, 0xC2))
    return jpeg[:at + 5] + struct.pack(">HH", height, width) + jpeg[at + 9:]


def fault_packs(for_game=False):
    """(what, pack bytes or None for no pack, a pattern of what the message says), for every way the start-up
    stops."""
    folder = tempfile.mkdtemp(prefix="afterglow-start-up-")
    entries = faults.default_entries()
    base = faults.write_pack(os.path.join(folder, "base"), entries)
    sizes = arena_figures(base)
    pack = sizes["pack"]

    def padded(name, pad):
        """The default entries and one more that only takes pad bytes of room in the pack."""
        return faults.read(faults.write_pack(os.path.join(folder, name), entries + [("PAD.BIN", bytes(pad))]))

    cases = [("no pack", None, "cannot find the data pack"),
             ("no archive", bytes(range(256)) * 64, "holds no archive")]
    if for_game:
        return cases + [
            ("a pack too large", padded("large", GAME_ARENA - pack + 1), "too large for the memory arena"),
            ("no room for the game's pictures", padded("pictures", GAME_ARENA - pack - sizes["game pictures"] // 2),
             r"out of memory: \w+\.JPG needs"),
        ]
    loading = dict(entries)["LOADING.JPG"]
    huge = faults.replaced(entries, LOADING_JPG=picture_claiming(loading, 40000, 40000))
    return cases + [
        ("a pack too large", padded("large", DEMO_ARENA - pack + 1), "too large for the memory arena"),
        ("a picture too large to hold", faults.read(faults.write_pack(os.path.join(folder, "huge"), huge)),
         "LOADING.JPG: a picture of 40000 x 40000 pixels does not fit in memory"),
        # Room for the loading picture (1,228,800 bytes) and the ship's map (1,048,576), none for a sky.
        ("no room for part one's skies", padded("part one", DEMO_ARENA - pack - 1600000), "out of memory: ENV.JPG"),
        ("no room for part two's pictures", padded("part two", DEMO_ARENA - pack - sizes["part two"] // 2),
         "out of memory: PIC"),
        ("no room for the meshes",
         padded("meshes", DEMO_ARENA - pack - sizes["part two"] - sizes["meshes"] // 2),
         r"out of memory: \w+\.HJB needs"),
        ("no room for the second track",
         padded("track", DEMO_ARENA - pack - sizes["part two"] - sizes["meshes"] - SECOND_TRACK_BUFFER // 2),
         "out of memory: MUSIC1.MP3 needs 1600000 bytes"),
    ]


def ends_with_one_message(what, folder, content, says, program=faults.PROGRAM, also=None):
    if content is not None:
        with open(os.path.join(folder, "data"), "wb") as f:
            f.write(content)
    run = faults.run(folder, program=program, timeout=60)
    assert run.code == 1 and run.boxes == ["afterglow"], f"{what}: one message box and exit 1: {run}"
    assert re.search(says, run.err), f"{what}: the message should say {says!r}: {run}"
    if also:
        assert also in run.err, f"{what}: {also!r} is not said: {run}"


def folder_with_program(library_bytes):
    folder = tempfile.mkdtemp(prefix="afterglow-start-up-")
    shutil.copy2(faults.PROGRAM, folder)
    with open(os.path.join(folder, "afterglow-sfx.so"), "wb") as f:
        f.write(library_bytes)
    return folder


def test_the_demo_loading_ahead_ends_with_its_message_wherever_its_start_up_stops():
    for what, content, says in fault_packs():
        folder = tempfile.mkdtemp(prefix="afterglow-start-up-")
        ends_with_one_message(what, folder, content, says)


def test_the_demo_loading_in_order_ends_with_its_message_wherever_its_start_up_stops():
    for what, content, says in fault_packs():
        folder = folder_with_program(b"\x7fELF but nothing after it")
        ends_with_one_message(what, folder, content, says, program=os.path.join(folder, "afterglow"),
                              also="playing the demo")


def test_the_game_ends_with_its_message_wherever_its_start_up_stops():
    for what, content, says in fault_packs(for_game=True):
        folder = folder_with_program(faults.read(LIBRARY))
        ends_with_one_message(what, folder, content, says, program=os.path.join(folder, "afterglow"))


def test_verify_demo_counts_where_each_start_up_stops():
    for mode, cases in (("demo", fault_packs()), ("game", fault_packs(for_game=True))):
        for what, content, says in cases:
            if content is None:
                continue  # no pack to count
            pack = os.path.join(tempfile.mkdtemp(prefix="afterglow-start-up-"), "data")
            with open(pack, "wb") as f:
                f.write(content)
            verified = subprocess.run([faults.PACK_TOOL, "verify", "--demo", pack], capture_output=True, text=True,
                                      timeout=120 * xvfb.TIMEOUT_SCALE)
            said = verified.stdout + verified.stderr
            stops = [line for line in verified.stdout.splitlines() if f": {mode} start-up stops: " in line]
            assert verified.returncode == 1, f"{mode}, {what}: exit {verified.returncode}\n{said}"
            # A file that holds no archive the tool refuses to count, with the reason the start-up gives.
            if "no archive" in what:
                assert not stops and re.search(says, verified.stderr), f"{mode}, {what}: {said}"
                continue
            assert len(stops) == 1 and re.search(says, stops[0]), f"{mode}, {what}: should stop with {says!r}:\n{said}"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
