"""The game's test fixtures: a folder with the program, a sound library and a data pack of the game's
entries in flat colours and constant sounds, and runs of it that note every picture shown (and, with the
tests' stand-in library, every sample played) in order."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import demo_pack  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.path.abspath(demo_pack.BUILD)
LIBRARY = os.path.join(BUILD, "lib", "afterglow-sfx.so")
# Numbers its samples in the order the game loads them: IN00 to IN04 are 1 to 5, SHOOT 6, DIE00 to DIE04
# 7 to 11.
STAND_IN = os.path.join(BUILD, "tests", "probe", "logPlays", "afterglow-sfx.so")
MONSTER_CALLS, SHOT = range(1, 6), 6
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")
SEED = 0x1F2E3D4C
SHOT_LEVEL = 1000
BACKDROP = (0x20, 0x60, 0xE0)


def die_level(k):
    return 2000 * (k + 1)


def wav(path, level, seconds):
    """Mono 16-bit PCM at 44100 Hz, every sample at level."""
    frames = int(44100 * seconds)
    data = struct.pack("<h", level) * frames
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, 44100,
                         88200, 2, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def picture(path, colour, width, height):
    """A JPEG of one colour; the pixel format is set before the size is, so that odd widths stay odd."""
    demo_pack.ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s={width}x{height},format=yuvj444p", "-frames:v", "1",
                     "-q:v", "1", path)


def silent_midi(path):
    """A Standard MIDI File of one track with ten seconds of silence and no notes."""
    track = b"\x8f\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)


def game_folder(library=LIBRARY):
    """A folder with copies of the program and a sound library (the library is looked for beside the program
    itself, which a symbolic link would not move) and a data pack of the game's entries."""
    folder = tempfile.mkdtemp(prefix="afterglow-game-")
    shutil.copy(os.path.join(BUILD, "afterglow"), folder)
    shutil.copy(library, os.path.join(folder, "afterglow-sfx.so"))
    entries = os.path.join(folder, "entries")
    os.makedirs(entries)
    names = []

    def add(name):
        names.append(os.path.join(entries, name))
        return names[-1]

    picture(add("GREETS.JPG"), "0x%02x%02x%02x" % BACKDROP, 320, 125)
    picture(add("MONSTRS.JPG"), "0x40c040", 337, 33)
    picture(add("PHOTOS.JPG"), "0xc04040", 77, 76 * 22)
    picture(add("MOUSE.JPG"), "0x606060", 43, 36)
    for k in range(5):
        wav(add("IN%02d.WAV" % k), 0, 0.05)
        wav(add("DIE%02d.WAV" % k), die_level(k), 0.6)
    wav(add("SHOOT.WAV"), SHOT_LEVEL, 0.2)
    silent_midi(add("MUSIC.MID"))
    subprocess.run([demo_pack.PACK_TOOL, "build", os.path.join(folder, "data"), *names, "--store",
                    "--seed", str(SEED)], check=True, timeout=60, stdout=subprocess.DEVNULL)
    return folder


def start_game(x, folder, *args, hold=None, **env):
    """Starts the game in the folder, noting the pictures it shows in folder/swaps.log. Each buffer swap waits
    for the next refresh of a 60 Hz display unless env says another rate, as vertical sync does on a desktop:
    Xvfb has none, and the game would draw as fast as the machine allows. With hold naming a file, every
    picture's decoding waits until that file exists, so that the game is still loading whatever a test does
    meanwhile."""
    env.setdefault("AFTERGLOW_SWAP_HZ", "60")
    libraries = [SWAP_COUNTER]
    if hold:
        libraries.append(xvfb.LOAD_HOLD)
        env.update(AFTERGLOW_HOLD_LOADS=hold, AFTERGLOW_HOLD_WIDER_THAN="0")
    return xvfb.start(os.path.join(folder, "afterglow"), x, folder, args,
                      **xvfb.preloaded(*libraries, AFTERGLOW_SWAP_LOG=os.path.join(folder, "swaps.log")), **env)


def log(folder):
    """The lines of folder/swaps.log so far: "swap" for each picture shown and, with the stand-in library,
    "play N" for each sample played; a line still being written is left out."""
    path = os.path.join(folder, "swaps.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read()
    return text[:text.rfind("\n") + 1].splitlines()


def swaps(folder):
    return log(folder).count("swap")


def wait_for(what, done, proc, timeout=20):
    """Waits until done() is true, the program still running; fails after the suite's scaled time-out."""
    deadline = time.monotonic() + timeout * xvfb.TIMEOUT_SCALE
    while not done():
        assert proc.poll() is None, f"ended with {proc.returncode} before {what}\n{proc.stderr.read()}"
        assert time.monotonic() < deadline, f"no {what} within {timeout * xvfb.TIMEOUT_SCALE} s"
        time.sleep(0.05)
