"""afterglow-assets on real files: the default content is reproducible, the built pack passes
`afterglow-pack verify --demo` and broken packs do not, OBJ meshes and PNG or JPEG pictures import, and
the command line. test_import_tool.py takes the other formats."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
ASSETS = os.path.join(BUILD, "afterglow-assets")
PACK = os.path.join(BUILD, "afterglow-pack")
CONTENT = os.path.join(BUILD, "content")
DATA = os.path.join(BUILD, "data")


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, timeout=120)


def output(result):
    return result.stdout.decode() + result.stderr.decode()


def folder():
    return tempfile.mkdtemp(prefix="afterglow-assets-tool-")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def test_generation_is_reproducible_and_follows_the_seed():
    # The build generated content/ with the default seed; a second run must give the same bytes.
    again = folder()
    result = run(ASSETS, "generate", again)
    assert result.returncode == 0, output(result)
    names = sorted(os.listdir(CONTENT))
    assert sorted(os.listdir(again)) == names
    for name in names:
        assert read(os.path.join(again, name)) == read(os.path.join(CONTENT, name)), f"{name} differs between runs"
    assert "entries written" in result.stdout.decode()

    other = folder()
    result = run(ASSETS, "generate", other, "--seed", "2", "--quiet")
    assert result.returncode == 0 and result.stdout == b"", output(result)
    assert sorted(os.listdir(other)) == names
    changed = [n for n in names if read(os.path.join(other, n)) != read(os.path.join(CONTENT, n))]
    for name in ("ENV.JPG", "PIC00.JPG", "CITY01.HJB", "MUSIC.MP3", "DIE00.WAV"):
        assert name in changed, f"{name} does not depend on the seed"


def test_built_pack_can_run_both_modes():
    result = run(PACK, "verify", "--demo", DATA)
    text = output(result)
    assert result.returncode == 0, text
    for figure in ("WORDS.JPG: 512 x 1350", "PHOTOS.JPG: 77 x 1672", "MUSIC.MP3: ", "MUSIC1.MP3: ", "demo arena: ",
                   "game arena: ", "the demo and the game have all they load"):
        assert figure in text, f"'{figure}' missing from:\n{text}"


def mesh_bytes(vertices, faces):
    out = struct.pack("<i", len(vertices)) + b"".join(struct.pack("<3f", *v) for v in vertices)
    out += struct.pack("<i", len(faces))
    for face in faces:
        out += b"".join(struct.pack("<iff", index, 0.0, 0.0) for index in face)
    return out


def picture(work, name, size):
    """A JPEG entry of the given size, made from one of the default pictures."""
    path = os.path.join(work, name)
    result = run(ASSETS, "picture", os.path.join(CONTENT, "PIC00.JPG"), path, "--size", size)
    assert result.returncode == 0, output(result)


# Each case breaks one entry of a copy of the default content; verify --demo must name it.
BROKEN = [
    ("missing tune", lambda w: os.remove(os.path.join(w, "MUSIC.MID")), "MUSIC.MID: missing; the game loads it"),
    ("narrow word sheet", lambda w: picture(w, "WORDS.JPG", "500x1350"), "WORDS.JPG: 500 x 1350; it must be exactly 512"),
    ("short photo sheet", lambda w: picture(w, "PHOTOS.JPG", "77x1500"), "PHOTOS.JPG: 77 x 1500; it must be exactly 77"),
    ("mesh index outside", lambda w: write(os.path.join(w, "FL.HJB"), mesh_bytes([(0, 0, 0)] * 3, [(0, 1, 3)])),
     "FL.HJB: corner 2 of face 0 names vertex 3"),
    ("mesh too large", lambda w: write(os.path.join(w, "DDD.HJB"), mesh_bytes([(0, 0, 0)] * 3001, [])),
     "DDD.HJB: its vertex count 3001 is over"),
    ("short track", lambda w: write(os.path.join(w, "MUSIC.MP3"), read(os.path.join(CONTENT, "MUSIC.MP3"))[:600000]),
     "MUSIC.MP3: plays"),
    ("oversized second track", lambda w: write(os.path.join(w, "MUSIC1.MP3"),
                                               read(os.path.join(CONTENT, "MUSIC1.MP3")) * 2),
     "bytes, over the 1,600,000-byte buffer"),
    ("not a picture", lambda w: write(os.path.join(w, "LOADING.JPG"), b"not a JPEG at all"),
     "LOADING.JPG: not a readable JPEG"),
    ("demo arena overrun", lambda w: picture(w, "PIC05.JPG", "2048x1024"), "demo arena: start-up needs"),
    ("game arena overrun", lambda w: picture(w, "GREETS.JPG", "2048x1024"), "game arena: start-up needs"),
]


def test_verify_demo_names_what_breaks_a_pack():
    for case, breaks, expected in BROKEN:
        work = folder()
        content = os.path.join(work, "content")
        shutil.copytree(CONTENT, content)
        breaks(content)
        pack = os.path.join(work, "data")
        # Stored: what is checked does not depend on compression, and storing is quick.
        built = run(PACK, "build", pack, "--store", *sorted(os.path.join(content, n) for n in os.listdir(content)))
        assert built.returncode == 0, case + ": " + output(built)
        plain = run(PACK, "verify", pack)
        assert plain.returncode == 0, case + ": the pack itself is sound: " + output(plain)
        checked = run(PACK, "verify", "--demo", pack)
        assert checked.returncode == 1, f"{case}: exit {checked.returncode}\n{output(checked)}"
        assert expected in output(checked), f"{case}: expected '{expected}' in\n{output(checked)}"


CUBE = """# a cube of quads, counter-clockwise from outside, and negative indices on one face
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
f 1/1 4/4 3/3 2/2
f 5/1/1 6/2/1 7/3/1 8/4/1
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f -5 -8 -4 -1
"""


def parse_mesh(data):
    (count,) = struct.unpack_from("<i", data, 0)
    vertices = [struct.unpack_from("<3f", data, 4 + 12 * i) for i in range(count)]
    (faces,) = struct.unpack_from("<i", data, 4 + 12 * count)
    corners = [struct.unpack_from("<iff", data, 8 + 12 * count + 12 * i) for i in range(faces * 3)]
    assert len(data) == 8 + 12 * count + 36 * faces
    return vertices, corners


def test_mesh_import_fans_polygons_and_maps_textures():
    work = folder()
    obj = os.path.join(work, "cube.obj")
    write(obj, CUBE.encode())
    out = os.path.join(work, "CUBE.HJB")
    result = run(ASSETS, "mesh", obj, out, "--scale", "10", "--center")
    assert result.returncode == 0, output(result)
    vertices, corners = parse_mesh(read(out))
    assert len(vertices) == 8 and len(corners) == 36
    assert max(abs(c) for v in vertices for c in v) == 10
    # The first quad keeps its corners' order: fanned from its first corner, v flipped to run downwards.
    first = [(vertices[c[0]], c[1], c[2]) for c in corners[0:6]]
    a, b, c, d = (-10, -10, -10), (-10, 10, -10), (10, 10, -10), (10, -10, -10)
    assert first == [(a, 0, 1), (b, 0, 0), (c, 1, 0), (a, 0, 1), (c, 1, 0), (d, 1, 1)], first
    last = [vertices[c[0]] for c in corners[30:33]]
    assert last == [(-10, 10, -10), (-10, -10, -10), (-10, -10, 10)], "negative indices count back from the last vertex"

    # Without texture coordinates a round mesh is mapped spherically.
    bare = os.path.join(work, "bare.obj")
    lines = [l for l in CUBE.splitlines() if l.startswith("v ")] + ["f 1 4 3 2", "f 5 6 7 8"]
    write(bare, "\n".join(lines).encode())
    result = run(ASSETS, "mesh", bare, os.path.join(work, "BARE.HJB"))
    assert result.returncode == 0 and b"spherical" in result.stdout, output(result)


BAD_OBJ = [
    ("index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "vertex index out of range"),
    ("index zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "Invalid face index"),
    ("two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "Wavefront Object file of 22 bytes"),
    ("no faces", "v 0 0 0\n", "Wavefront Object file of 8 bytes"),
    ("only a triangle of no area", "v 0 0 0\n" * 3001 + "f 1 2 3\n", "it holds no triangles"),
]


def test_mesh_import_refuses_what_the_format_cannot_hold():
    work = folder()
    for case, text, expected in BAD_OBJ:
        obj = os.path.join(work, "bad.obj")
        out = os.path.join(work, "BAD.HJB")
        write(obj, text.encode())
        result = run(ASSETS, "mesh", obj, out)
        assert result.returncode == 1, f"{case}: exit {result.returncode}"
        assert obj in output(result) and expected in output(result), f"{case}: {output(result)}"
        assert not os.path.exists(out), f"{case}: wrote a file"


def png(width, height, rows=None):
    if rows is None:
        rows = b"".join(b"\x00" + b"".join(bytes((x * 4 % 256, y * 4 % 256, 128)) for x in range(width))
                        for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def jpeg_size(data):
    """Width and height from a JPEG's start-of-frame marker."""
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack_from(">H", data, at + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack_from(">HH", data, at + 5)
            return width, height
        at += 2 + length
    raise AssertionError("no frame header")


def test_picture_import_converts_and_scales():
    work = folder()
    source = os.path.join(work, "in.png")
    write(source, png(80, 60))
    for options, size in (([], (80, 60)), (["--size", "77x76", "--quality", "70"], (77, 76))):
        out = os.path.join(work, "OUT.JPG")
        result = run(ASSETS, "picture", source, out, *options)
        assert result.returncode == 0, output(result)
        data = read(out)
        assert data[:3] == b"\xff\xd8\xff" and jpeg_size(data) == size, options
    # A JPEG input works the same way.
    again = os.path.join(work, "AGAIN.JPG")
    assert run(ASSETS, "picture", out, again, "--size", "40x30").returncode == 0
    assert jpeg_size(read(again)) == (40, 30)

    for case, data, expected in (("text", b"hello", "not a picture (PNG, JPEG, WebP, TIFF, BMP and GIF are read)"),
                                 ("cut PNG", png(80, 60)[:60], "not a readable PNG"),
                                 ("huge PNG", png(100000, 2, rows=b""), "100000 x 2 is larger than")):
        bad = os.path.join(work, "bad.png")
        write(bad, data)
        result = run(ASSETS, "picture", bad, os.path.join(work, "BAD.JPG"))
        assert result.returncode == 1 and bad in output(result) and expected in output(result), case
        assert not os.path.exists(os.path.join(work, "BAD.JPG")), case


def test_command_line_help_and_mistakes():
    result = run(ASSETS, "--help")
    for command in (b"generate DIR", b"mesh IN OUT.HJB", b"picture IN", b"track IN OUT.MP3 --part 1|2",
                    b"sound IN", b"pack DIR OUT"):
        assert result.returncode == 0 and command in result.stdout, command
    for args, expected in ((["frobnicate"], "unknown command"), (["generate"], "needs a folder"),
                           (["mesh", "a.obj", "b.hjb", "--scale", "-1"], "unknown or incomplete option"),
                           (["mesh", "a.obj", "b.hjb", "--max-faces", "3001"], "unknown or incomplete option"),
                           (["mesh", "a.obj", "b.hjb", "--fit", "100", "--scale", "2"], "give one"),
                           (["picture", "a.png", "b.jpg", "--size", "0x5"], "unknown or incomplete option"),
                           (["track", "a.flac", "b.mp3"], "--part 1 or --part 2"),
                           (["track", "a.flac", "b.mp3", "--part", "3"], "unknown or incomplete option"),
                           (["track", "a.flac", "b.mp3", "--part", "1", "--start", "-2"], "unknown or incomplete"),
                           (["sound", "a.flac"], "sound needs"),
                           (["pack", "dir"], "pack needs"),
                           (["pack", "dir", "data", "--solid"], "unknown or incomplete option")):
        result = run(ASSETS, *args)
        assert result.returncode == 2 and expected in result.stderr.decode(), (args, output(result))


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
    import xvfb  # noqa: E402
    xvfb.run_tests(globals(), sys.argv)
