"""afterglow-assets' importers on what users bring beyond the plain cases: a phone camera's photo, a game's
animated model, a model whose texture coordinates say nothing, audio files cut short; and on files made to
exhaust the model reader's memory or time, which end in a refusal naming the limit met."""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xvfb  # noqa: E402
from test_assets_tool import ASSETS, CONTENT, output, read, run, write  # noqa: E402
from test_import_tool import DEBIAN_MODELS, make  # noqa: E402


def folder():
    return tempfile.mkdtemp(prefix="afterglow-import-edges-")


MINETEST_GAME = "/usr/share/games/minetest/games/minetest_game/mods"


def parse_entry(data):
    """A mesh entry's vertex count, and its corners as (vertex, u, v)."""
    (count,) = struct.unpack_from("<i", data, 0)
    (faces,) = struct.unpack_from("<i", data, 4 + 12 * count)
    corners = [struct.unpack_from("<iff", data, 8 + 12 * count + 12 * i) for i in range(3 * faces)]
    return count, corners


@xvfb.sanitizers("address")
def test_models_of_games_and_exporters_convert():
    # Minetest's player and cart (Debian's minetest-data), whose animations hold keys past their stated
    # end, which the Open Asset Import Library's check refuses: the animation is dropped, the mesh kept.
    work = folder()
    for case, path, counts in (
            ("animated player", f"{MINETEST_GAME}/player_api/models/character.b3d", (56, 84)),
            ("animated cart", f"{MINETEST_GAME}/carts/models/carts_cart.b3d", (16, 28))):
        out = os.path.join(work, "OUT.HJB")
        result = run(ASSETS, "mesh", path, out, "--force")
        text = output(result)
        assert result.returncode == 0, f"{case}: {text}"
        assert f"{counts[0]} vertices, {counts[1]} triangles" in text and "texture coordinates from the file" in text, \
            f"{case}: {text}"
        vertices, corners = parse_entry(read(out))
        assert (vertices, len(corners) // 3) == counts, case

    # A cube whose every corner names the one texture coordinate an exporter wrote maps as one without any;
    # two different ones are the file's mapping.
    cube = ["v 0 0 0", "v 1 0 0", "v 1 1 0", "v 0 1 0", "v 0 0 1", "v 1 0 1", "v 1 1 1", "v 0 1 1"]
    quads = [(1, 4, 3, 2), (5, 6, 7, 8), (1, 2, 6, 5), (2, 3, 7, 6), (3, 4, 8, 7), (4, 1, 5, 8)]
    def obj(coordinates, pick):
        faces = ["f " + " ".join(f"{v}/{pick(v)}" if coordinates else str(v) for v in quad) for quad in quads]
        return "\n".join(cube + coordinates + faces).encode() + b"\n"
    models = {"none": obj([], None), "one point": obj(["vt 0.25 0.75"], lambda v: 1),
              "two points": obj(["vt 0 0", "vt 1 1"], lambda v: 1 + v % 2)}
    entries, texts = {}, {}
    for case, data in models.items():
        source, out = os.path.join(work, "cube.obj"), os.path.join(work, "CUBE.HJB")
        write(source, data)
        result = run(ASSETS, "mesh", source, out, "--force")
        assert result.returncode == 0, f"{case}: {output(result)}"
        entries[case], texts[case] = read(out), output(result)
    assert "texture coordinates from the file" not in texts["one point"], texts["one point"]
    assert entries["one point"] == entries["none"], "a single texture coordinate maps otherwise than none"
    assert "texture coordinates from the file" in texts["two points"], texts["two points"]


def hostile_models(work):
    """(case, file, settings, what the refusal says), each made in the work folder as a few bytes."""
    vertex = "property float x\nproperty float y\nproperty float z\n"
    face = "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
    triangle = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + bytes([3]) + struct.pack("<3i", 0, 1, 2)
    cases = [
        # The counts of a header are checked against the bytes after it before the reader fills memory for
        # them (this one drove it to 22 GB), and a PLY header without its end, which kept the reader busy for
        # minutes, is refused at once.
        ("two billion vertices in 227 bytes", "claims.ply", {},
         f"ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\n{vertex}{face}".encode() + triangle,
         "its header announces 2000000000 vertex elements of at least 12 bytes each, more than the 49 bytes"),
        ("a PLY header cut short", "cut.ply", {}, b"ply\nformat ascii 1.0\nelemen",
         "its header has no end_header line"),
        ("two hundred million OFF vertices", "claims.off", {}, b"OFF\n200000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "its header announces 200000000 vertices and 1 face"),
        # Where no header says how much is coming, the reader is stopped at its memory limit, here lowered to
        # keep the test light: DirectX's reader fills 2.4 GB for this one before it finds the vertices missing.
        ("two hundred million DirectX vertices", "claims.x", {"AFTERGLOW_MODEL_MEMORY": "256"},
         b"xof 0303txt 0032\nMesh m {\n 200000000;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n",
         "the model reader took more than 256 MB of memory on this file and was stopped"),
    ]
    files = []
    for case, name, settings, data, expected in cases:
        path = os.path.join(work, name)
        write(path, data)
        files.append((case, path, settings, expected))
    return files


@xvfb.sanitizers("address")
def test_models_made_to_exhaust_the_reader_are_stopped():
    work = folder()
    for case, path, settings, expected in hostile_models(work):
        out = os.path.join(work, "OUT.HJB")
        result = subprocess.run([ASSETS, "mesh", path, out], capture_output=True, env={**os.environ, **settings},
                                timeout=120 * xvfb.TIMEOUT_SCALE)
        text = output(result)
        assert result.returncode == 1, f"{case}: exit {result.returncode}: {text}"
        assert path in text and expected in text, f"{case}: expected '{expected}' in: {text}"
        assert not os.path.exists(out), f"{case}: wrote a file"

    # A setting that is no number is said, and the reader keeps its limit.
    result = subprocess.run([ASSETS, "mesh", os.path.join(DEBIAN_MODELS, "STL", "Spider_ascii.stl"),
                             os.path.join(work, "OUT.HJB")], capture_output=True,
                            env={**os.environ, "AFTERGLOW_MODEL_MEMORY": "lots"}, timeout=120 * xvfb.TIMEOUT_SCALE)
    assert result.returncode == 0, output(result)
    assert "AFTERGLOW_MODEL_MEMORY=lots is not a number of megabytes from 1 to" in output(result), output(result)


def decoded_seconds(path):
    """How long ffmpeg finds the audio file to play, by decoding all of it."""
    result = run("ffmpeg", "-v", "quiet", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "48000", "-")
    return len(result.stdout) / 2 / 48000


def pixel(path, x, y):
    """The RGB of one pixel as ImageMagick reads it."""
    result = run("convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-")
    assert result.returncode == 0, output(result)
    return tuple(result.stdout)


def size_of(path):
    result = run("identify", "-format", "%w %h", path)
    return tuple(int(n) for n in result.stdout.split())


def jpeg_with_size(data, width, height):
    """The JPEG's bytes with its frame header saying another size: libjpeg reads the size before any pixel."""
    data = bytearray(data)
    at = 2
    while data[at + 1] not in (0xC0, 0xC2):
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    data[at + 5:at + 9] = struct.pack(">HH", height, width)
    return bytes(data)


@xvfb.sanitizers("address")
def test_a_phone_cameras_photo_converts():
    # 8160 x 6120, 50 megapixels, as a phone camera writes it: an orange-to-blue gradient with a green disc in
    # the middle, made small and scaled up so that ImageMagick makes it quickly.
    work = folder()
    photo = os.path.join(work, "IMG_20240601_123456.jpg")
    make("convert", "-size", "102x77", "gradient:#ff8000-#0040c0", "-fill", "#20e060", "-draw", "circle 51,38 51,10",
         "-scale", "8000%", "-crop", "8160x6120+0+0", "+repage", "-quality", "90", "-sampling-factor", "2x2", photo)
    cases = [
        # (arguments, what it says it read, the size written)
        (["--size", "512x384", "--crop"], "read at 1/8 of its size (1020 x 765)", (512, 384)),
        (["--size", "1024x512"], "read at 1/4 of its size (2040 x 1530)", (1024, 512)),
        ([], "read at 3/4 of its size (6120 x 4590)", (6120, 4590)),
    ]
    for args, said, size in cases:
        out = os.path.join(work, "OUT.JPG")
        result = run(ASSETS, "picture", photo, out, "--force", *args)
        text = output(result)
        assert result.returncode == 0, f"{args}: {text}"
        assert "from a JPEG picture of 8160 x 6120, " + said in text, f"{args}: {text}"
        assert size_of(out) == size, (args, size_of(out))
        middle, top = pixel(out, size[0] // 2, size[1] // 2), pixel(out, size[0] // 2, 2)
        assert all(abs(a - b) <= 12 for a, b in zip(middle, (0x20, 0xE0, 0x60))), (args, middle)
        assert top[0] > 200 and top[2] < 60, (args, top)

    # In a folder packed as a pack of one's own, it takes a picture's place.
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    os.rename(photo, os.path.join(mine, "PIC03.jpg"))
    result = run(ASSETS, "pack", mine, os.path.join(work, "data"), "--base", CONTENT, "--store")
    assert result.returncode == 0 and "PIC03.JPG replaced by" in output(result), output(result)

    # Beyond what is read at any scale, or beyond the memory a progressive file's decoding may take: refused
    # with the file's name and the size.
    progressive = os.path.join(work, "small.jpg")
    make("convert", "-size", "16x16", "xc:red", "-interlace", "JPEG", "-sampling-factor", "1x1", progressive)
    for case, width, height, expected in (
            ("too wide", 16385, 100, "JPEG picture of 16385 x 100 is larger than 16384 pixels on a side"),
            ("too much to decode", 16384, 16384, "a progressive JPEG of 16384 x 16384 needs more than 1024 MB")):
        bad = os.path.join(work, "bad.jpg")
        write(bad, jpeg_with_size(read(progressive), width, height))
        result = run(ASSETS, "picture", bad, os.path.join(work, "BAD.JPG"), "--size", "640x480")
        assert result.returncode == 1 and bad in output(result) and expected in output(result), \
            f"{case}: {output(result)}"
        assert not os.path.exists(os.path.join(work, "BAD.JPG")), case


@xvfb.sanitizers("address")
def test_cut_audio_files_are_described_by_what_they_hold():
    # A 3 s tone in each format, cut; the length is what decodes, as ffmpeg finds it, and a file whose own
    # header or last page stated more says it is cut short.
    work = folder()
    tone = os.path.join(work, "tone.wav")
    make("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "3", "sine", "1000", "vol", "0.5")
    encoders = {"ogg": ["-c:a", "libvorbis"], "opus": ["-c:a", "libopus"], "flac": []}
    for extension, codec in encoders.items():
        make("ffmpeg", "-v", "error", "-i", tone, *codec, os.path.join(work, "tone." + extension))
    cases = [
        # (case, file, share kept, what the description says after the length)
        ("Ogg Vorbis cut to 99%", "tone.ogg", 0.99, "Ogg Vorbis, 48000 Hz, 2 channels, {} s, cut short"),
        ("Ogg Opus cut to 99%", "tone.opus", 0.99, "Ogg Opus, 48000 Hz, 2 channels, {} s, cut short"),
        ("Ogg Opus cut to half", "tone.opus", 0.5, "Ogg Opus, 48000 Hz, 2 channels, {} s, cut short"),
        ("FLAC cut to half", "tone.flac", 0.5, "FLAC, 48000 Hz, 2 channels, {} s, cut short of the 3.00 s it states"),
        ("WAV cut to half", "tone.wav", 0.5, "WAV, 48000 Hz, 2 channels, {} s)"),
        ("Ogg Opus whole", "tone.opus", 1, "Ogg Opus, 48000 Hz, 2 channels, 3.00 s)"),
    ]
    for case, name, share, described in cases:
        whole = read(os.path.join(work, name))
        cut = os.path.join(work, "cut-" + name)
        write(cut, whole[:int(len(whole) * share)])
        seconds = decoded_seconds(cut)
        out = os.path.join(work, "OUT.WAV")
        result = run(ASSETS, "sound", cut, out, "--force")
        text = output(result)
        assert result.returncode == 0, f"{case}: {text}"
        expected = described.format(f"{seconds:.2f}")
        assert expected in text and "fade" not in text, f"{case}: expected '{expected}' in: {text}"

    # A track of a cut file plays what it holds, then silence; one that holds nothing is refused.
    opus = read(os.path.join(work, "tone.opus"))
    cut = os.path.join(work, "cut.opus")
    write(cut, opus[:int(len(opus) * 0.99)])
    seconds = decoded_seconds(cut)
    result = run(ASSETS, "track", cut, os.path.join(work, "MUSIC.MP3"), "--part", "1")
    assert result.returncode == 0, output(result)
    assert f"{seconds:.2f} s, cut short; plays 0.00 s to {seconds:.2f} s of it, then {63 - seconds:.2f} s of " \
           "silence" in output(result), output(result)
    vorbis = read(os.path.join(work, "tone.ogg"))
    empty = os.path.join(work, "empty.ogg")
    write(empty, vorbis[:len(vorbis) // 2])
    assert decoded_seconds(empty) == 0, "the fixture: the Vorbis stream's first audio page lies past the cut"
    result = run(ASSETS, "sound", empty, os.path.join(work, "EMPTY.WAV"))
    assert result.returncode == 1 and "0.00 s, cut short: it holds no samples" in output(result), output(result)


def tiff_strips_first(width, height, rows_per_strip=8):
    """An uncompressed RGB TIFF whose directory comes before its strips, as cameras and scanners write it, so
    that a cut leaves the directory whole and takes strips away."""
    strips = (height + rows_per_strip - 1) // rows_per_strip
    fields = 10
    offsets_at = 8 + 2 + 12 * fields + 4
    counts_at = offsets_at + 4 * strips
    bits_at = counts_at + 4 * strips
    data_at = bits_at + 6
    row = width * 3
    offsets = [data_at + k * rows_per_strip * row for k in range(strips)]
    counts = [min(rows_per_strip, height - k * rows_per_strip) * row for k in range(strips)]

    def field(tag, kind, count, value):
        return struct.pack("<HHII", tag, kind, count, value)
    directory = struct.pack("<H", fields) + b"".join([
        field(256, 4, 1, width), field(257, 4, 1, height), field(258, 3, 3, bits_at), field(259, 3, 1, 1),
        field(262, 3, 1, 2), field(273, 4, strips, offsets_at), field(277, 3, 1, 3), field(278, 4, 1, rows_per_strip),
        field(279, 4, strips, counts_at), field(284, 3, 1, 1)]) + struct.pack("<I", 0)
    pixels = bytes((x * 5 + y * 3) % 256 for y in range(height) for x in range(row))
    return (b"II*\x00" + struct.pack("<I", 8) + directory + struct.pack(f"<{strips}I", *offsets) +
            struct.pack(f"<{strips}I", *counts) + struct.pack("<3H", 8, 8, 8) + pixels)


@xvfb.sanitizers("address")
def test_damaged_pictures_are_refused_and_the_decoders_warnings_name_the_file():
    # A busy picture in every format the importer reads, cut short or damaged inside. libjpeg fills what it
    # cannot decode with grey and only warns; libtiff leaves the strips it cannot read black.
    work = folder()
    source = os.path.join(work, "source.png")
    make("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v", "1", source)
    pictures = {}
    for extension in ("jpg", "gif", "webp", "bmp"):
        path = os.path.join(work, "source." + extension)
        make("ffmpeg", "-v", "error", "-i", source, path)
        pictures[extension] = read(path)
    pictures["png"], pictures["tif"] = read(source), tiff_strips_first(64, 64)
    jpeg = pictures["jpg"]
    at = len(jpeg) // 2
    cases = [(f"{extension.upper()} cut to half", extension, data[:len(data) // 2])
             for extension, data in pictures.items()]
    cases += [("JPEG cut to nine tenths", "jpg", jpeg[:len(jpeg) * 9 // 10]),
              ("JPEG with its middle lost", "jpg", jpeg[:at] + b"\xff\x00" * 500 + jpeg[at + 1000:])]
    refusals = {"jpg": "a damaged JPEG, cut short or with lost data: ", "png": "not a readable PNG: ",
                "tif": "not a readable TIFF picture: ", "gif": "not a readable GIF: ",
                "webp": "not a readable WebP picture: ", "bmp": "not a readable BMP picture: "}
    for case, extension, data in cases:
        damaged, out = os.path.join(work, "damaged." + extension), os.path.join(work, "OUT.JPG")
        write(damaged, data)
        result = run(ASSETS, "picture", damaged, out)
        err = result.stderr.decode()
        assert result.returncode == 1 and err.startswith(f"afterglow-assets: {damaged}: {refusals[extension]}"), \
            f"{case}: exit {result.returncode}: {output(result)}"
        assert err.count("\n") == 1 and not os.path.exists(out), f"{case}: {output(result)}"

    # A warning about a picture that decodes whole goes on standard error with the file's name, once.
    newer = os.path.join(work, "newer.jpg")
    write(newer, jpeg[:11] + bytes([2, 1]) + jpeg[13:])  # the JFIF marker's version, after "JFIF\0"
    out = os.path.join(work, "NEWER.JPG")
    result = run(ASSETS, "picture", newer, out)
    assert result.returncode == 0 and os.path.exists(out), output(result)
    assert result.stderr.decode() == f"afterglow-assets: {newer}: warning: unknown JFIF revision number 2.01\n", \
        output(result)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
