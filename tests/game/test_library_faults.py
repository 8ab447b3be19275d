"""afterglow with a sound library beside it that is not the one it looks for: of another version, without
one of its entries, or not a library at all. The library is refused with a line on standard error and the
demo plays; only the real version starts the game. The pack's tracks are not MP3 here, so the demo ends
by itself at once, while the game runs until Escape."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402

STAND_INS = os.path.join(faults.BUILD, "tests", "probe")


def folder_with_library(library):
    """The program, a library named as the sound library beside it (its bytes, or a function that makes what
    stands under its name), and a pack without playable tracks."""
    folder = tempfile.mkdtemp(prefix="afterglow-library-")
    shutil.copy2(faults.PROGRAM, folder)
    path = os.path.join(folder, "afterglow-sfx.so")
    if callable(library):
        library(path)
    else:
        with open(path, "wb") as f:
            f.write(library)
    faults.write_pack(folder, faults.replaced(faults.default_entries(), MUSIC_MP3=b"none", MUSIC1_MP3=b"none"))
    return folder


def stand_in(variant):
    return faults.read(os.path.join(STAND_INS, variant, "afterglow-sfx.so"))


def test_a_library_that_is_not_the_one_looked_for_plays_the_demo():
    cases = {
        "float329": "reports version 3.28999996",
        "double33": "reports version",
        "noVersion": "has no version entry",
        "noPlaySong": "has no entry",
    }
    libraries = {variant: stand_in(variant) for variant in cases}
    libraries["not a library"] = b"\x7fELF but nothing after it"
    cases["not a library"] = "does not load"
    # Opened as a library, a named pipe would hold the start-up for ever.
    libraries["a named pipe"], cases["a named pipe"] = os.mkfifo, "is a named pipe, not a library"
    libraries["a folder"], cases["a folder"] = os.mkdir, "is a folder, not a library"
    for variant, library in libraries.items():
        folder = folder_with_library(library)
        run = faults.run(folder, program=os.path.join(folder, "afterglow"), timeout=60)
        assert run.code == 0 and not run.escaped, f"{variant}: the demo should end at once: {run}"
        assert cases[variant] in run.err and "playing the demo" in run.err, f"{variant}: {run}"
        assert "MUSIC.MP3" in run.err, f"{variant}: the demo did not load its music: {run}"


def test_the_library_of_the_right_version_starts_the_game():
    folder = folder_with_library(stand_in("float33"))
    run = faults.run(folder, program=os.path.join(folder, "afterglow"), escape_after_frames=30, timeout=60)
    assert run.escaped and run.code == 0, f"the game runs until Escape: {run}"
    assert "MUSIC.MP3" not in run.err and "playing the demo" not in run.err, run


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
