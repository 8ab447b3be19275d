"""A small complete data pack for whole-program tests, made with ffmpeg and afterglow-pack.

Every picture is one flat colour, so that a test can tell from a frame's pixels what was drawn: the word
sheet is black but for its strips 21 (the opening title), 22 (the end title) and 23 (the floating word),
which are white; the overlay is black, so that it leaves the pictures as they are. The tracks are silence
of 44.1 kHz stereo, a little longer than their parts.
"""

import os
import struct
import subprocess

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PACK_TOOL = os.path.join(BUILD, "afterglow-pack")

STRIP_ROWS = 54
WHITE_STRIPS = (21, 22, 23)
PICTURE_COLOURS = ["0x%02x%02x%02x" % (40 + 15 * p, 200 - 10 * p, 90) for p in range(13)]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True, timeout=120)


def picture(path, colour, width, height, boxes=()):
    """A JPEG of one colour with white boxes (x, y, w, h) drawn over it."""
    source = f"color=c={colour}:s={width}x{height}"
    for x, y, w, h in boxes:
        source += f",drawbox=x={x}:y={y}:w={w}:h={h}:c=white:t=fill"
    ffmpeg("-f", "lavfi", "-i", source, "-frames:v", "1", "-q:v", "1", "-pix_fmt", "yuvj444p", path)


def silence(path, seconds):
    ffmpeg("-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", str(seconds), "-c:a", "libmp3lame",
           "-b:a", "32k", path)


def mesh(path, size):
    """A tetrahedron of that size around the origin, in the demo's mesh format."""
    vertices = [(0, size, 0), (-size, -size, size), (size, -size, size), (0, -size, -size)]
    faces = [(0, 1, 2), (0, 2, 3), (0, 3, 1), (1, 3, 2)]
    data = struct.pack("<i", len(vertices))
    for v in vertices:
        data += struct.pack("<3f", *v)
    data += struct.pack("<i", len(faces))
    for face in faces:
        for k, index in enumerate(face):
            data += struct.pack("<iff", index, k * 0.5, (k % 2) * 1.0)
    with open(path, "wb") as f:
        f.write(data)


def build(folder, slow_pictures=False):
    """Writes the entries and the pack `folder/data`; returns the pack's path.

    With slow_pictures, part one's pictures are 2048 x 2048, so that loading takes a while.
    """
    entries = os.path.join(folder, "entries")
    os.makedirs(entries, exist_ok=True)
    names = []

    def add(name):
        names.append(os.path.join(entries, name))
        return names[-1]

    picture(add("LOADING.JPG"), "0x808080", 320, 240)
    side = 2048 if slow_pictures else 64
    for i, name in enumerate(["SHIP", "CITY", "ENV", "ENV1", "ENV2", "ENV3", "ENV4", "ENV5"]):
        picture(add(name + ".JPG"), "0x%02x%02x%02x" % (60 + 20 * i, 120, 200 - 20 * i), side, side)
    picture(add("WORDS.JPG"), "black", 512, 25 * STRIP_ROWS,
            [(0, k * STRIP_ROWS, 512, STRIP_ROWS) for k in WHITE_STRIPS])
    for p, colour in enumerate(PICTURE_COLOURS):
        picture(add("PIC%02d.JPG" % p), colour, 64, 48)
    picture(add("screen.JPG"), "black", 64, 48)
    for name, size in [("SHIP.HJB", 60), ("CITY01.HJB", 80), ("DDD.HJB", 40), ("FL.HJB", 30)]:
        mesh(add(name), size)
    silence(add("MUSIC.MP3"), 63)
    silence(add("MUSIC1.MP3"), 65)
    pack = os.path.join(folder, "data")
    subprocess.run([PACK_TOOL, "build", pack, *names, "--store"], check=True, timeout=60,
                   stdout=subprocess.DEVNULL)
    return pack


def cached(slow_pictures=False):
    """The pack, built once per build folder and shared by the tests that only read it."""
    import shutil
    import tempfile
    cache = os.path.join(BUILD, "tests", "demo-pack-slow" if slow_pictures else "demo-pack")
    if not os.path.exists(os.path.join(cache, "data")):
        work = tempfile.mkdtemp(prefix="demo-pack-", dir=os.path.join(BUILD, "tests"))
        build(work, slow_pictures)
        try:
            os.rename(work, cache)  # atomic: a test running beside this one sees all of it or none
        except OSError:
            shutil.rmtree(work)  # another test got there first
    return os.path.join(cache, "data")
