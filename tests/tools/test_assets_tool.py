"""afterglow-assets on real files: the default content is reproducible, the built pack passes
`afterglow-pack verify --demo` and broken packs do not, OBJ meshes and PNG or JPEG pictures import, and
the command line. test_import_tool.py takes the other formats."""

import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xvfb  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import command_lines  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
ASSETS = os.path.join(BUILD, "afterglow-assets")
PACK = os.path.join(BUILD, "afterglow-pack")
CONTENT = os.path.join(BUILD, "content")
DATA = os.path.join(BUILD, "data")


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, timeout=xvfb.scaled(120))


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


@xvfb.sanitizers("address")
def test_built_pack_can_run_both_modes():
    result = run(PACK, "verify", "--demo", DATA)
    text = output(result)
    assert result.returncode == 0, text
    for figure in ("WORDS.JPG: 512 x 1350", "PHOTOS.JPG: 77 x 1672", "MUSIC.MP3: ", "MUSIC1.MP3: ", "demo arena: ",
                   "game arena: ", "the demo and the game have all they load"):
        assert figure in text, f"'{figure}' missing from:\n{text}"


def figure(pattern, text):
    """A number that verify --demo or list prints, found by a pattern with one group."""
    import re
    found = re.search(pattern, text)
    assert found, f"{pattern} not in\n{text}"
    return int(found.group(1).replace(",", ""))


def test_track_says_the_room_the_default_pack_really_leaves():
    """What track takes for the default pack's room for part one's track is what the built pack has: the
    free bytes of the fuller arena beside everything else, and the bytes the track takes in the pack now."""
    checked = output(run(PACK, "verify", "--demo", DATA))
    listing = output(run(PACK, "list", DATA))
    free = min(23000000 - figure(r"demo arena: ([\d,]+) of", checked), 15000000 - figure(r"game arena: ([\d,]+) of", checked))
    room = free + figure(r"MUSIC\.MP3 +\w+ +(\d+)", listing) - 3
    work = folder()
    song = os.path.join(work, "song.wav")
    with open(song, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + 4 * 44100) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", 4 * 44100) +
                bytes(4 * 44100))
    result = run(ASSETS, "track", song, os.path.join(work, "MUSIC.MP3"), "--part", "1")
    said = figure(r"fits the ([\d,]+) bytes that the default pack leaves for part one's track", output(result))
    assert said <= room < said + 20000, f"the default pack leaves {room} bytes for MUSIC.MP3; track says {said}"


def mesh_bytes(vertices, faces):
    out = struct.pack("<i", len(vertices)) + b"".join(struct.pack("<3f", *v) for v in vertices)
    out += struct.pack("<i", len(faces))
    for face in faces:
        out += b"".join(struct.pack("<iff", index, 0.0, 0.0) for index in face)
    return out


def picture(work, name, size):
    """A JPEG entry of the given size, made from one of the default pictures, in place of the entry there."""
    path = os.path.join(work, name)
    result = run(ASSETS, "picture", os.path.join(CONTENT, "PIC00.JPG"), path, "--size", size, "--force")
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
    ("demo arena overrun", lambda w: picture(w, "PIC05.JPG", "2048x1024"),
     "part two's pictures 21,819,392 in pixels (the largest PIC05.JPG, 2048 x 1024, with 8,388,608)"),
    ("demo arena overrun by a picture given back", lambda w: picture(w, "ENV4.JPG", "4096x2048"),
     "and part one's largest picture in pixels (the largest ENV4.JPG, 4096 x 2048, with 33,554,432); it fits with"),
    ("game arena overrun", lambda w: picture(w, "GREETS.JPG", "2048x1024"), "game arena: start-up needs"),
]


@xvfb.sanitizers("address")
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


@xvfb.sanitizers("address")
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


@xvfb.sanitizers("address")
def test_mesh_import_never_waits_on_a_pipe_that_the_model_names():
    """A material file that is a named pipe nobody writes to would hold the model reader for ever: it is
    passed over, and the mesh is made without it."""
    work = folder()
    os.mkfifo(os.path.join(work, "pipe.mtl"))
    obj = os.path.join(work, "cube.obj")
    write(obj, f"mtllib pipe.mtl\n{CUBE}".encode())
    out = os.path.join(work, "CUBE.HJB")
    result = subprocess.run([ASSETS, "mesh", obj, out], capture_output=True, timeout=60 * xvfb.TIMEOUT_SCALE)
    assert result.returncode == 0, output(result)
    assert len(parse_mesh(read(out))[0]) == 8


BAD_OBJ = [
    ("index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "vertex index out of range"),
    ("index zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "Invalid face index"),
    ("two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "Wavefront Object file of 22 bytes"),
    ("no faces", "v 0 0 0\n", "Wavefront Object file of 8 bytes"),
    ("only a triangle of no area", "v 0 0 0\n" * 3001 + "f 1 2 3\n", "it holds no triangles"),
]


@xvfb.sanitizers("address")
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


def png(width, height, rows=None, alpha=False):
    if rows is None:
        rows = b"".join(b"\x00" + b"".join(bytes((x * 4 % 256, y * 4 % 256, 128)) for x in range(width))
                        for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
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


@xvfb.sanitizers("address")
def test_picture_import_converts_and_scales():
    work = folder()
    source = os.path.join(work, "in.png")
    write(source, png(80, 60))
    for options, size in (([], (80, 60)), (["--size", "77x76", "--quality", "70"], (77, 76))):
        out = os.path.join(work, "OUT.JPG")
        result = run(ASSETS, "picture", source, out, *options, "--force")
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


@xvfb.sanitizers("address")
def test_help_on_the_tool_and_on_each_command_anywhere_on_the_line():
    command_lines.check_help_anywhere(ASSETS, [
        ([], "usage: afterglow-assets COMMAND"),
        (["generate", "DIR", "--seed", "banana"], "usage: afterglow-assets generate"),
        (["mesh", "IN.obj", "OUT.HJB", "--scale", "0"], "usage: afterglow-assets mesh"),
        (["picture", "IN.png"], "usage: afterglow-assets picture"),
        (["track", "IN.flac", "OUT.MP3", "--part", "3"], "usage: afterglow-assets track"),
        (["sound", "IN.wav", "OUT.WAV", "junk"], "usage: afterglow-assets sound"),
        (["pack", "DIR", "OUT", "--solid"], "usage: afterglow-assets pack"),
    ])


def folder_of_inputs():
    """A work folder with a small picture in.png and a cube model cube.obj: (folder, picture, model)."""
    work = folder()
    source = os.path.join(work, "in.png")
    write(source, png(8, 6))
    obj = os.path.join(work, "cube.obj")
    write(obj, CUBE.encode())
    return work, source, obj


@xvfb.sanitizers("address")
def test_command_lines_and_their_exit_status():
    work, source, obj = folder_of_inputs()
    blocked = os.path.join(work, "blocked")
    write(blocked, b"a file where a folder should be")
    mesh = ["mesh", obj, os.path.join(work, "OUT.HJB")]
    pic = ["picture", source, os.path.join(work, "OUT.JPG")]
    track = ["track", "a.flac", "b.mp3"]
    command_lines.check_lines(ASSETS, [
        # Wrong lines: exit 2, each bad value named with the form or range it must have.
        (["frobnicate"], 2, "unknown command 'frobnicate'"),
        (["generate"], 2, "too few arguments\nusage: afterglow-assets generate DIR"),
        (["generate", "a", "b"], 2, "unexpected argument 'b'"),
        (["generate", "g", "--seed", "banana"], 2, "--seed takes a 64-bit number, decimal or 0x hex, not 'banana'"),
        (["generate", "g", "--seed", "18446744073709551616"], 2, "--seed takes a 64-bit number"),
        (mesh + ["--scale", "abc"], 2, "--scale takes a number above 0 up to 1000000, not 'abc'"),
        (mesh + ["--scale", "0"], 2, "--scale takes a number above 0 up to 1000000, not '0'"),
        (mesh + ["--fit", "-1"], 2, "--fit takes a number above 0 up to 1000000, not '-1'"),
        (mesh + ["--max-faces", "3001"], 2, "--max-faces takes a whole number from 1 to 3000, not '3001'"),
        (mesh + ["--max-faces", "10.5"], 2, "--max-faces takes a whole number from 1 to 3000, not '10.5'"),
        (mesh + ["--fit", "100", "--scale", "2"], 2, "--scale and --fit cannot go together: both set the size"),
        (mesh + ["--size", "8x8"], 2, "--size does not apply to mesh"),
        (pic + ["--size", "0x0"], 2, "--size takes WxH with each side from 1 to 8192 pixels, such as 640x480, not '0x0'"),
        (pic + ["--size", "640X480"], 2, "not '640X480'"),
        (pic + ["--size", "640x480x3"], 2, "not '640x480x3'"),
        (pic + ["--quality", "101"], 2, "--quality takes a whole number from 1 to 100, not '101'"),
        (pic + ["--quality", "75.5"], 2, "--quality takes a whole number from 1 to 100, not '75.5'"),
        (pic + ["--size", "8x8", "--crop", "--stretch"], 2, "--crop and --stretch cannot go together"),
        (pic + ["--crop"], 2, "--crop needs --size"),
        (pic + ["--stretch"], 2, "--stretch needs --size"),
        (track, 2, "say which part the track is for with --part 1 or --part 2"),
        (track + ["--part", "3"], 2, "--part takes a whole number from 1 to 2, not '3'"),
        (track + ["--part", "1", "--start", "-2"], 2, "--start takes a number of seconds from 0 to 1000000, not '-2'"),
        (track + ["--part", "1", "--bitrate", "100"], 2,
         "--bitrate takes a constant MP3 bit rate in kbit/s: 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 "
         "or 320, not '100'"),
        (["sound", "a.flac"], 2, "too few arguments\nusage: afterglow-assets sound IN OUT.WAV"),
        (["sound", "a.flac", "b.wav", "junk"], 2, "unexpected argument 'junk'"),
        (["pack", "dir"], 2, "usage: afterglow-assets pack DIR OUT"),
        (["pack", "dir", "data", "--solid"], 2, "unknown option '--solid'"),
        (["pack", "dir", "data", "--quiet"], 2, "--quiet does not apply to pack"),
        # Failures: exit 1, naming the file and the system's reason.
        (["mesh", os.path.join(work, "nope.obj"), os.path.join(work, "X.HJB")], 1,
         "cannot open '" + os.path.join(work, "nope.obj") + "': No such file or directory"),
        (["generate", os.path.join(blocked, "g")], 1, "cannot make the folder '" + os.path.join(blocked, "g") + "'"),
        (["generate", os.path.join(work, "g"), "--preview", blocked], 1, "cannot make the folder '" + blocked + "'"),
        # Success.
        (pic + ["--size", "4x3", "--quality", "80", "--stretch"], 0, "4 x 3, quality 80"),
        (["--version"], 0, "afterglow-assets "),
    ])


def test_generate_fails_when_a_file_cannot_be_written():
    work = folder()
    out = os.path.join(work, "content")
    # A folder where two entries would go, so that only they fail and the rest is written.
    os.makedirs(os.path.join(out, "SHIP.JPG"))
    os.makedirs(os.path.join(out, "MUSIC.MID"))
    preview = os.path.join(work, "new", "preview")
    result = run(ASSETS, "generate", out, "--preview", preview, "--quiet")
    err = result.stderr.decode()
    assert result.returncode == 1, output(result)
    assert f"cannot write '{out}/SHIP.JPG': it is a folder" in err and "MUSIC.MID" in err, err
    assert "2 of the 46 entries could not be written in full" in err, err
    assert read(os.path.join(out, "PIC00.JPG")) == read(os.path.join(CONTENT, "PIC00.JPG"))
    # The missing preview folder is made, with a PNG of every picture.
    previews = sorted(os.listdir(preview))
    assert "SHIP.png" in previews and "PIC12.png" in previews and len(previews) == 28, previews
    assert not [n for n in os.listdir(out) if "XXXXXX" in n or n.startswith(".")], "temporaries left behind"


@xvfb.sanitizers("address")
def test_importers_leave_their_input_and_other_formats_alone():
    work, source, obj = folder_of_inputs()
    jpeg = os.path.join(work, "pic.jpg")
    shutil.copy(os.path.join(CONTENT, "PIC00.JPG"), jpeg)
    sound = os.path.join(work, "in.wav")
    shutil.copy(os.path.join(CONTENT, "SHOOT.WAV"), sound)
    own = os.path.join(work, "own.png")
    write(own, b"a picture of the user's own")
    before = {path: read(path) for path in (source, obj, jpeg, sound, own)}
    for args, message in ((["picture", jpeg, jpeg], "it is the input file itself"),
                          (["picture", source, own], "its extension is another format's, but it would hold a JPEG "
                                                     "picture; name it .JPG"),
                          (["picture", source, os.path.join(work, "new.webp")], "name it .JPG"),
                          (["mesh", obj, obj], "it is the input file itself"),
                          (["mesh", obj, os.path.join(work, "out.glb")], "name it .HJB"),
                          (["sound", sound, sound], "it is the input file itself"),
                          (["sound", sound, os.path.join(work, "out.flac")], "name it .WAV"),
                          (["track", sound, os.path.join(work, "out.ogg"), "--part", "1"], "name it .MP3")):
        result = run(ASSETS, *args)
        assert result.returncode == 1 and message in result.stderr.decode(), (args, output(result))
        for path, content in before.items():
            assert read(path) == content, f"{args} changed {path}"
        assert sorted(os.listdir(work)) == ["cube.obj", "in.png", "in.wav", "own.png", "pic.jpg"], os.listdir(work)


def run_off_a_terminal(*args):
    """The tool as a script runs it: standard input not a terminal, so it never asks."""
    return subprocess.run([ASSETS, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=xvfb.scaled(120))


@xvfb.sanitizers("address")
def test_swapped_arguments_never_destroy_a_file():
    """ffmpeg's rule for the conversions: an existing OUT is replaced only with --force or -y, else refused in
    one line naming it and the flag, before IN is even decoded; an OUT that holds something else than the
    command writes, or whose extension is another format's, is refused whatever the flags."""
    work, source, obj = folder_of_inputs()
    mine = {name: os.path.join(work, name) for name in ("canyon.jpg", "song.mp3", "shot.wav", "CUBE.HJB",
                                                        "tune.jpg", "tune.HJB")}
    shutil.copy(os.path.join(CONTENT, "PIC04.JPG"), mine["canyon.jpg"])
    shutil.copy(os.path.join(CONTENT, "MUSIC1.MP3"), mine["song.mp3"])
    shutil.copy(os.path.join(CONTENT, "SHOOT.WAV"), mine["shot.wav"])
    shutil.copy(os.path.join(CONTENT, "DDD.HJB"), mine["CUBE.HJB"])
    for name in ("tune.jpg", "tune.HJB"):
        shutil.copy(os.path.join(CONTENT, "MUSIC1.MP3"), mine[name])
    # The entries of a pack, as a user who swapped the arguments has them beside the originals.
    entries = {name: os.path.join(work, name) for name in ("PIC04.JPG", "MUSIC.MP3", "SHOOT.WAV")}
    for name, path in entries.items():
        shutil.copy(os.path.join(CONTENT, name), path)
    notes = os.path.join(work, "notes.flac")
    write(notes, b"no audio at all")
    exists = "exists; --force (or -y) replaces it"
    cases = [
        (["picture", entries["PIC04.JPG"], mine["canyon.jpg"]], f"'{mine['canyon.jpg']}' {exists}"),
        (["track", entries["MUSIC.MP3"], mine["song.mp3"], "--part", "1"], f"'{mine['song.mp3']}' {exists}"),
        (["sound", entries["SHOOT.WAV"], mine["shot.wav"]], f"'{mine['shot.wav']}' {exists}"),
        (["mesh", obj, mine["CUBE.HJB"]], f"'{mine['CUBE.HJB']}' {exists}"),
        # OUT is refused before IN is read: this IN would be refused as no audio only after it.
        (["track", notes, mine["song.mp3"], "--part", "2"], f"'{mine['song.mp3']}' {exists}"),
        (["picture", source, mine["tune.jpg"], "--force"], "it holds an MP3 audio, not a JPEG picture, and is never "
                                                           "replaced, not even with --force"),
        (["mesh", obj, mine["tune.HJB"], "-y"], "it holds an MP3 audio, not a mesh entry"),
        (["picture", source, mine["song.mp3"], "-y"], "its extension is another format's, but it would hold a JPEG "
                                                      "picture; name it .JPG"),
        (["mesh", obj, mine["canyon.jpg"], "--force"], "but it would hold a mesh entry; name it .HJB"),
        (["sound", entries["SHOOT.WAV"], os.path.join(work, "x.HJB")], "but it would hold a WAV sound; name it .WAV"),
        (["picture", source, os.path.join(work, "none", "OUT.JPG")],
         f"there is no folder '{os.path.join(work, 'none')}' to write"),
    ]
    files = sorted(os.listdir(work))
    before = {name: read(os.path.join(work, name)) for name in files}
    for args, message in cases:
        result = run_off_a_terminal(*args)
        err = result.stderr.decode()
        assert result.returncode == 1 and message in err and err.count("\n") == 1, f"{args}: {output(result)}"
        assert result.stdout == b"", f"{args}: did work before refusing: {output(result)}"
        assert sorted(os.listdir(work)) == files, f"{args}: {sorted(os.listdir(work))}"
        for name, content in before.items():
            assert read(os.path.join(work, name)) == content, f"{args} changed {name}"

    # Told, or onto a file that holds nothing, the command replaces OUT with what it makes.
    empty = os.path.join(work, "empty.jpg")
    write(empty, b"")
    for args in (["picture", source, mine["canyon.jpg"], "--force"],
                 ["sound", os.path.join(CONTENT, "IN01.WAV"), mine["shot.wav"], "-y"],
                 ["mesh", obj, mine["CUBE.HJB"], "-y"], ["picture", source, empty]):
        result = run_off_a_terminal(*args)
        assert result.returncode == 0, f"{args}: {output(result)}"
    assert jpeg_size(read(mine["canyon.jpg"])) == (8, 6) and jpeg_size(read(empty)) == (8, 6)
    assert len(parse_mesh(read(mine["CUBE.HJB"]))[0]) == 8, "the mesh is not the cube's"
    assert read(mine["shot.wav"]) != before["shot.wav"] and read(mine["shot.wav"])[8:12] == b"WAVE"


def answer_on_a_terminal(args, answer):
    """Runs the tool with a terminal for standard input and error, waits for its question, answers it and
    returns (exit status, what it said on the terminal)."""
    main, secondary = pty.openpty()
    proc = subprocess.Popen([ASSETS, *args], stdin=secondary, stdout=subprocess.DEVNULL, stderr=secondary)
    os.close(secondary)
    said = b""
    deadline = time.monotonic() + 60 * xvfb.TIMEOUT_SCALE

    def read_some():
        nonlocal said
        if select.select([main], [], [], 0.1)[0]:
            try:
                chunk = os.read(main, 4096)
            except OSError:  # the terminal is gone with the program
                chunk = b""
            said += chunk
            return bool(chunk)
        return proc.poll() is None

    while b"[y/N] " not in said:
        assert read_some() and time.monotonic() < deadline, f"{args}: no question, said {said!r}"
    os.write(main, answer + b"\n")
    proc.wait(timeout=60 * xvfb.TIMEOUT_SCALE)
    while read_some():
        pass
    os.close(main)
    return proc.returncode, said.decode().replace("\r\n", "\n")


@xvfb.sanitizers("address")
def test_on_a_terminal_the_conversion_asks_before_it_replaces_a_file():
    work, source, _ = folder_of_inputs()
    photo = os.path.join(work, "canyon.jpg")
    shutil.copy(os.path.join(CONTENT, "PIC04.JPG"), photo)
    before = read(photo)
    for answer in (b"n", b"", b"yes please"):
        code, said = answer_on_a_terminal(["picture", source, photo], answer)
        assert code == 1 and f"'{photo}' exists; replace it? [y/N] " in said, (answer, said)
        assert f"'{photo}' is left as it was" in said and read(photo) == before, (answer, said)
    code, said = answer_on_a_terminal(["picture", source, photo], b"y")
    assert code == 0 and jpeg_size(read(photo)) == (8, 6), said


@xvfb.sanitizers("address")
def test_pack_refuses_what_its_command_line_tells_before_making_any_content():
    """Every DIR or OUT that cannot be read or written is named at once, exit 1, never by an abort."""
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    odd = folder()  # what the cases need beside the folder that must stay as it is
    loop = os.path.join(odd, "loop")
    os.symlink("loop", loop)
    gone = os.path.join(odd, "gone")
    os.mkdir(gone)
    long_name = os.path.join(work, "n" * 256)
    too_long = os.path.join(work, "/".join(["d" * 200] * 21), "data")
    cases = [([mine, mine], f"'{mine}' is the folder of your files itself; name the pack to write, such as {mine}/data"),
             ([mine, os.path.join(work, "build", "data")], f"there is no folder '{work}/build' to write '{work}/build/data' in"),
             ([os.path.join(work, "nothing"), os.path.join(work, "data")], f"there is no folder '{work}/nothing'"),
             ([mine, os.path.join(work, "data"), "--base", os.path.join(work, "none")], f"there is no folder '{work}/none'"),
             ([loop, os.path.join(work, "data")], f"cannot read the folder '{loop}': Too many levels of symbolic links"),
             ([mine, os.path.join(work, "data"), "--base", loop], f"cannot read the folder '{loop}': Too many levels"),
             ([mine, os.path.join(loop, "data")], f"cannot write '{loop}/data': Too many levels of symbolic links"),
             ([mine, long_name], f"cannot write '{long_name}': File name too long"),
             ([mine, too_long], f"cannot write '{too_long}': File name too long"),
             ([mine, "data"], "cannot write 'data': the working folder has been deleted")]
    for args, message in cases:
        if args[1] == "data":  # run in a working folder removed just before
            result = subprocess.run(["sh", "-c", 'rmdir "$PWD" && exec "$@"', "sh", ASSETS, "pack", *args],
                                    cwd=gone, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        else:
            result = run_off_a_terminal("pack", *args)
        err = result.stderr.decode()
        assert result.returncode == 1 and message in err and err.count("\n") == 1, f"{args}: {output(result)}"
        assert b"generating" not in result.stdout, f"{args}: made content first: {output(result)}"
        assert sorted(os.listdir(work)) == ["mine"] and not os.listdir(mine), os.listdir(work)


@xvfb.sanitizers("address")
def test_mesh_reports_its_size_and_warns_far_from_the_cameras_frame():
    work = folder()
    obj = os.path.join(work, "cube.obj")
    write(obj, CUBE.encode())
    out = os.path.join(work, "OUT.HJB")
    for options, size, centre, warned in ((["--scale", "500"], "1000 x 1000 x 1000", "(0, 0, 0)", True),
                                          (["--scale", "2"], "4 x 4 x 4", "(0, 0, 0)", True),
                                          (["--fit", "100"], "100 x 100 x 100", "(0, 0, 0)", False),
                                          (["--scale", "30"], "60 x 60 x 60", "(0, 0, 0)", False)):
        result = run(ASSETS, "mesh", obj, out, *options, "--force")
        text = result.stdout.decode()
        assert result.returncode == 0, output(result)
        assert f"{size} across, centred at {centre}" in text, (options, text)
        assert ("expect about 100; --fit 100 scales it to that" in text) == warned, (options, text)
    # The centre after --center, of a mesh that lies off the origin.
    moved = os.path.join(work, "moved.obj")
    write(moved, b"v 10 0 0\nv 12 0 0\nv 10 2 0\nf 1 2 3\n")
    for options, centre in (([], "(11, 1, 0)"), (["--center"], "(0, 0, 0)")):
        result = run(ASSETS, "mesh", moved, out, *options, "--force")
        assert f"centred at {centre}" in result.stdout.decode(), (options, output(result))


def rgb_of(path):
    """A picture's pixels as 8-bit RGB rows, read by ffmpeg; and its width and height."""
    width, height = jpeg_size(read(path))
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                            capture_output=True, timeout=xvfb.scaled(60))
    assert result.returncode == 0, result.stderr.decode()
    return width, height, result.stdout


@xvfb.sanitizers("address")
def test_pictures_keep_their_shape_and_transparency_turns_black():
    work = folder()
    # A white square whose right quarter is transparent.
    rows = b"".join(b"\x00" + b"".join(b"\xff\xff\xff" + (b"\x00" if x >= 48 else b"\xff") for x in range(64))
                    for _ in range(64))
    square = os.path.join(work, "square.png")
    write(square, png(64, 64, rows, alpha=True))
    out = os.path.join(work, "OUT.JPG")

    def brightness(width, pixels, x, y):
        return sum(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) / 3

    cases = [([], "", [((8, 32), "white"), ((60, 32), "black")]),
             (["--size", "128x64"], "fitted inside with black bars left and right",
              [((8, 32), "black"), ((40, 32), "white"), ((119, 32), "black")]),
             (["--size", "128x64", "--stretch"], "stretched", [((8, 32), "white"), ((119, 32), "black")]),
             (["--size", "128x64", "--crop"], "cropped to its middle 64 x 32", [((8, 32), "white"), ((127, 32), "black")])]
    for options, said, samples in cases:
        result = run(ASSETS, "picture", square, out, *options, "--force")
        assert result.returncode == 0 and said in result.stdout.decode(), (options, output(result))
        width, height, pixels = rgb_of(out)
        assert (width, height) == ((128, 64) if options else (64, 64)), (options, width, height)
        for (x, y), expected in samples:
            level = brightness(width, pixels, x, y)
            assert (level > 230) if expected == "white" else (level < 25), (options, (x, y), level)


if __name__ == "__main__":
    import xvfb  # noqa: E402
    xvfb.run_tests(globals(), sys.argv)
