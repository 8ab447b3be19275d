"""afterglow-assets' importers on files made by other programs: models from Blender (fixtures/, made by
fixtures/make_models.py) and Debian's assimp test models, audio made by sox and ffmpeg, pictures made by
ImageMagick, each compared with what those programs read back; and `pack` over a folder of such files."""

import json
import math
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402
from test_assets_tool import ASSETS, BUILD, CONTENT, PACK, output, read, run, write  # noqa: E402
from test_assets_tool import parse_mesh as parse_entry  # noqa: E402

RENDER = os.path.join(BUILD, "afterglow-render")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
DEBIAN_MODELS = "/usr/share/assimp/models"


def folder():
    return tempfile.mkdtemp(prefix="afterglow-import-tool-")


def make(*command):
    """Runs a program that makes a fixture (sox, ffmpeg, ImageMagick's convert)."""
    result = run(*command)
    assert result.returncode == 0, f"{command}: {output(result)}"


def parse_mesh(data):
    """The entry's vertices and its faces, three corners each."""
    vertices, corners = parse_entry(data)
    assert all(0 <= c[0] < len(vertices) for c in corners), "a corner names no vertex"
    return vertices, [corners[i:i + 3] for i in range(0, len(corners), 3)]


def bounds(vertices):
    return [min(v[k] for v in vertices) for k in range(3)], [max(v[k] for v in vertices) for k in range(3)]


def signed_volume(vertices, faces):
    """Positive for closed surfaces whose faces run counter-clockwise seen from outside."""
    total = 0.0
    for face in faces:
        a, b, c = (vertices[corner[0]] for corner in face)
        total += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0])) / 6
    return total


def import_mesh(source, *options):
    out = os.path.join(folder(), "OUT.HJB")
    result = run(ASSETS, "mesh", source, out, *options)
    assert result.returncode == 0, output(result)
    vertices, faces = parse_mesh(read(out))
    return vertices, faces, output(result)


@xvfb.sanitizers("address")
def test_models_from_other_programs_fit_under_the_caps():
    with open(os.path.join(FIXTURES, "models.json")) as f:
        blender = json.load(f)
    for name in ("scene.glb", "scene.fbx"):
        vertices, faces, text = import_mesh(os.path.join(FIXTURES, name))
        assert "simplified from 2562 vertices and 5120 triangles to" in text, text
        assert len(vertices) <= 3000 and len(faces) == 3000, (name, len(vertices), len(faces))
        # The node transforms are applied: the box is Blender's, in the exports' Y-up axes.
        lo, hi = bounds(vertices)
        size = max(h - l for l, h in zip(blender["lo"], blender["hi"]))
        for axis in range(3):
            assert abs(lo[axis] - blender["lo"][axis]) < 0.02 * size, (name, axis, lo, blender["lo"])
            assert abs(hi[axis] - blender["hi"][axis]) < 0.02 * size, (name, axis, hi, blender["hi"])
        assert signed_volume(vertices, faces) > 0, f"{name}: faces turned inside out"
        # The sphere's texture seam is kept: no face reaches across the picture from one edge to the other.
        for face in faces:
            us = [corner[1] for corner in face]
            assert max(us) - min(us) < 0.5, f"{name}: a face spans the texture seam: {face}"

    # Asked for fewer faces, scaled to a size across and centred.
    vertices, faces, _ = import_mesh(os.path.join(FIXTURES, "scene.glb"), "--max-faces", "800", "--fit", "100",
                                     "--center")
    lo, hi = bounds(vertices)
    assert len(faces) <= 800 and abs(max(h - l for l, h in zip(lo, hi)) - 100) < 1e-3
    assert all(abs(l + h) < 1e-3 for l, h in zip(lo, hi)), (lo, hi)

    # A mirroring node transform keeps the faces facing out; Collada's duck keeps its texture coordinates.
    vertices, faces, text = import_mesh(os.path.join(DEBIAN_MODELS, "FBX", "cubes_with_mirroring_and_pivot.fbx"))
    assert signed_volume(vertices, faces) > 0, "a mirrored part is turned inside out"
    vertices, faces, text = import_mesh(os.path.join(DEBIAN_MODELS, "Collada", "duck.dae"))
    assert len(faces) == 3000 and "texture coordinates from the file" in text, text


@xvfb.sanitizers("address")
def test_models_without_texture_coordinates_get_a_mapping():
    # Debian's STL spider has no texture coordinates.
    vertices, faces, text = import_mesh(os.path.join(DEBIAN_MODELS, "STL", "Spider_ascii.stl"))
    assert "texture coordinates planar" in text or "texture coordinates spherical" in text, text
    us = [c[1] for f in faces for c in f]
    vs = [c[2] for f in faces for c in f]
    assert max(us) - min(us) > 0.5 and max(vs) - min(vs) > 0.5, "the mapping does not spread over the picture"



def bad_models(work):
    """(case, file, what the refusal says), each made in the work folder."""
    glb = read(os.path.join(FIXTURES, "scene.glb"))
    png = os.path.join(work, "picture.obj")
    make("convert", "-size", "8x8", "xc:red", "png:" + png)
    cases = [("truncated glTF", "cut.glb", glb[:3000], "cut.glb"),
             ("no triangles", "lines.obj", b"v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n", "holds no triangles"),
             ("index past the end", "index.obj", b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "index.obj"),
             ("text", "notes.stl", b"nothing to see here\n", "notes.stl"),
             ("empty", "empty.ply", b"", "empty.ply"),
             # Faulted assimp's binary PLY reader, which looks for the header's end past its buffer; the tool
             # checks a PLY header before any reader sees it.
             ("a header the reader faults on", "fault.ply", read(os.path.join(FIXTURES, "reader-fault.ply")),
              "its header has no end_header line")]
    tetrahedra = []
    for t in range(1100):
        x, y, z = (t % 11) * 10, (t // 11 % 10) * 10, t // 110 * 10
        tetrahedra += [f"v {x} {y} {z}", f"v {x + 1} {y} {z}", f"v {x} {y + 1} {z}", f"v {x} {y} {z + 1}"]
    for t in range(1100):
        b = 4 * t + 1
        tetrahedra += [f"f {b} {b + 2} {b + 1}", f"f {b} {b + 1} {b + 3}", f"f {b} {b + 3} {b + 2}",
                       f"f {b + 1} {b + 2} {b + 3}"]
    cases.append(("separate parts that cannot shrink", "tetrahedra.obj", "\n".join(tetrahedra).encode(),
                  "separate parts; a mesh may have 3000 triangles"))
    files = []
    for case, name, data, expected in cases:
        path = os.path.join(work, name)
        write(path, data)
        files.append((case, path, expected))
    files.append(("wrong extension", png, ", not a model"))
    return files


@xvfb.sanitizers("address")
def test_bad_models_are_refused():
    work = folder()
    for case, path, expected in bad_models(work):
        out = os.path.join(work, "OUT.HJB")
        result = run(ASSETS, "mesh", path, out)
        assert result.returncode == 1, f"{case}: exit {result.returncode}: {output(result)}"
        assert path in output(result) and expected in output(result), f"{case}: {output(result)}"
        assert not os.path.exists(out), f"{case}: wrote a file"


def sine_frequency(samples, rate):
    """The frequency of a steady tone, from its rising zero crossings."""
    crossings = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


@xvfb.sanitizers("address")
def test_audio_files_of_every_kind_decode_at_the_right_rate():
    # A 1 kHz tone of 2 s in each format, through `sound`, which decodes and resamples as `track` does
    # without the time the MP3 encoder takes.
    work = folder()
    tone = os.path.join(work, "tone.wav")
    make("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "1000", "vol", "0.5")
    sources = [("WAV, 48000 Hz, 2 channels", tone),
               ("FLAC, 44100 Hz, 1 channel", ("sox", tone, "-r", "44100", "-c", "1", "{}.flac")),
               ("Ogg Vorbis, 48000 Hz", ("ffmpeg", "-v", "error", "-i", tone, "-c:a", "libvorbis", "{}.ogg")),
               ("Ogg Opus, 48000 Hz", ("ffmpeg", "-v", "error", "-i", tone, "-c:a", "libopus", "{}.opus")),
               ("MP3, 32000 Hz", ("ffmpeg", "-v", "error", "-i", tone, "-ar", "32000", "-b:a", "320k", "{}.mp3"))]
    for described, recipe in sources:
        path = recipe
        if isinstance(recipe, tuple):
            path = recipe[-1].format(os.path.join(work, "tone"))
            make(*recipe[:-1], path)
        out = os.path.join(work, "OUT.WAV")
        result = run(ASSETS, "sound", path, out, "--force")
        assert result.returncode == 0 and described in output(result), output(result)
        with wave.open(out) as w:
            assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (22050, 1, 2)
            frames = w.readframes(w.getnframes())
        samples = struct.unpack(f"<{len(frames) // 2}h", frames)
        # Encoders add a little silence at the ends; the tone itself lasts its 2 s at its pitch and level.
        assert abs(len(samples) / 22050 - 2) < 0.06, (path, len(samples))
        middle = samples[len(samples) // 4: len(samples) * 3 // 4]
        assert abs(sine_frequency(middle, 22050) - 1000) < 2, path
        peak = max(abs(s) for s in middle) / 32768
        assert 0.4 < peak < 0.6, (path, peak)


def decode_mp3(path):
    """The track's 16-bit stereo samples at 44.1 kHz, decoded by ffmpeg."""
    result = run("ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-ar", "44100", "-")
    assert result.returncode == 0, output(result)
    return struct.unpack(f"<{len(result.stdout) // 2}h", result.stdout)


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


@xvfb.sanitizers("address")
def test_tracks_are_fitted_to_their_part():
    work = folder()
    # Longer than part two: cut and faded out at the part's end, at the highest bit rate that fits.
    long = os.path.join(work, "long.flac")
    make("sox", "-n", "-r", "44100", "-c", "2", long, "synth", "80", "sine", "440", "vol", "0.5")
    out = os.path.join(work, "MUSIC1.MP3")
    result = run(ASSETS, "track", long, out, "--part", "2")
    text = output(result)
    assert result.returncode == 0, text
    assert "192 kbit/s" in text and "fading out from 61.04 s" in text, text
    assert os.path.getsize(out) <= 1600000
    samples = decode_mp3(out)
    assert abs(len(samples) / 2 / 44100 - 65.0) < 0.06, len(samples)
    at = lambda seconds: samples[int(seconds * 44100) * 2: int((seconds + 0.5) * 44100) * 2]
    assert rms(at(30)) > 0.3 * 32768 and rms(at(64.2)) < 30, "not faded to silence by the part's end"

    # Shorter than part one and started inside the file: padded with silence; the scene changes said. Part
    # one's buffer would take 320 kbit/s, but the default pack has room for 256.
    short = os.path.join(work, "short.wav")
    make("sox", "-n", "-r", "22050", "-c", "1", short, "synth", "5", "sine", "300", "vol", "0.5")
    out = os.path.join(work, "MUSIC.MP3")
    result = run(ASSETS, "track", short, out, "--part", "1", "--start", "1")
    text = output(result)
    assert result.returncode == 0, text
    assert "part one ends at 3100), 256 kbit/s" in text, text
    assert "the highest rate whose track fits the 2,236,000 bytes that the default pack leaves" in text, text
    assert "plays 1.00 s to 5.00 s of it, then 59.00 s of silence" in text, text
    assert "change at 18.01 s and 44.63 s of the track (19.01 s and 45.63 s into" in text, text
    samples = decode_mp3(out)
    assert rms(samples[44100 * 2: 88200 * 2]) > 0.3 * 32768 and rms(samples[-44100 * 2:]) < 30

    # A rate asked for: one the buffer holds is taken, and said to be more than the default pack has room
    # for; one it does not hold is refused with the rate that fits.
    result = run(ASSETS, "track", short, out, "--part", "1", "--bitrate", "320", "--force")
    text = output(result)
    assert result.returncode == 0 and "), 320 kbit/s, 2,52" in text, text
    assert "more than the 2,236,000 bytes that the default pack leaves for part one's track" in text, text
    assert "--bitrate 256" in text, text
    refused = os.path.join(work, "REFUSED.MP3")
    result = run(ASSETS, "track", long, refused, "--part", "2", "--bitrate", "224")
    assert result.returncode == 1 and "more than the 1,600,000-byte buffer" in output(result), output(result)
    assert "--bitrate 192 fits it" in output(result) and not os.path.exists(refused), output(result)

    # An MP3 made for its part is taken as it is; one much longer than its part is encoded again, to fade
    # out at the part's end, and never at a higher rate than its own.
    for seconds, rate, as_it_is in (("63.5", "128k", True), ("80", "96k", False)):
        made = os.path.join(work, f"made-{seconds}.mp3")
        make("ffmpeg", "-v", "error", "-y", "-i", long, "-t", seconds, "-c:a", "libmp3lame", "-b:a", rate, made)
        result = run(ASSETS, "track", made, out, "--part", "1", "--force")
        text = output(result)
        assert result.returncode == 0, text
        assert (read(out) == read(made)) == as_it_is, f"{seconds} s: {text}"
        assert ("part one track, taken as it is" in text) == as_it_is, f"{seconds} s: {text}"
        if not as_it_is:
            assert "encoded again, not taken as it is: it plays 80.00 s, past the end of part one" in text, text
            assert "), 96 kbit/s" in text and "the rate of the MP3 it is made of" in text, text

    # What cannot be a track is refused, naming the file and what it is.
    silent = os.path.join(work, "silent.wav")
    with wave.open(silent, "wb") as w:
        w.setnchannels(2), w.setsampwidth(2), w.setframerate(44100)
    picture = os.path.join(work, "picture.flac")
    make("convert", "-size", "8x8", "xc:red", "png:" + picture)
    cut = os.path.join(work, "cut.flac")
    write(cut, read(long)[:60])
    for case, path, args, expected in (
            ("no samples", silent, [], "WAV, 44100 Hz, 2 channels, 0.00 s: it holds no samples"),
            ("wrong extension", picture, [], "a PNG picture"),
            ("truncated", cut, [], "cut.flac"),
            ("start past the end", short, ["--start", "9"], "the start at 9.00 s lies past its end")):
        out = os.path.join(work, "BAD.MP3")
        result = run(ASSETS, "track", path, out, "--part", "1", *args)
        assert result.returncode == 1 and path in output(result) and expected in output(result), \
            f"{case}: {output(result)}"
        assert not os.path.exists(out), case


def reference_rgb(path):
    """ImageMagick's reading of a picture, flattened on black, as 8-bit RGB."""
    result = run("convert", path + "[0]", "-background", "black", "-alpha", "remove", "-alpha", "off",
                 "-colorspace", "sRGB", "-depth", "8", "rgb:-")
    assert result.returncode == 0, output(result)
    return result.stdout


PICTURES = [
    # (case, ImageMagick's arguments after the source picture, output name)
    ("CMYK JPEG, Adobe inverted", ["-colorspace", "CMYK", "-quality", "100"], "cmyk.jpg"),
    ("greyscale JPEG", ["-colorspace", "Gray", "-quality", "100"], "grey.jpg"),
    ("16-bit PNG without gamma", ["-depth", "16", "-define", "png:exclude-chunks=gAMA,sRGB,cHRM,bKGD"], "deep.png"),
    ("16-bit PNG with alpha", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel",
                               "-depth", "16"], "deep-alpha.png"),
    ("palette PNG", ["-colors", "16", "-type", "Palette"], "palette.png"),
    ("WebP with alpha", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "70%", "+channel",
                         "-define", "webp:lossless=true"], "alpha.webp"),
    ("TIFF, 16-bit", ["-depth", "16"], "deep.tif"),
    ("TIFF, CMYK", ["-colorspace", "CMYK", "-depth", "8"], "cmyk.tif"),
    ("BMP, palette", ["-colors", "16", "-type", "Palette"], "palette.bmp"),
    ("GIF, interlaced", ["-colors", "64", "-interlace", "GIF"], "interlaced.gif"),
]


@xvfb.sanitizers("address")
def test_pictures_convert_with_the_right_colours():
    work = folder()
    source = os.path.join(work, "source.png")
    make("convert", "-size", "48x32", "gradient:#ff8000-#0040c0", "-fill", "#20e060", "-draw", "circle 24,16 24,6",
         source)
    for case, args, name in PICTURES:
        path = os.path.join(work, name)
        make("convert", source, *args, path)
        out = os.path.join(work, "OUT.JPG")
        result = run(ASSETS, "picture", path, out, "--quality", "100", "--force")
        assert result.returncode == 0, f"{case}: {output(result)}"
        expected, got = reference_rgb(path), reference_rgb(out)
        assert len(expected) == len(got) == 48 * 32 * 3, case
        worst = max(abs(a - b) for a, b in zip(expected, got))
        assert worst <= 8, f"{case}: a channel differs by {worst} from ImageMagick's reading"

    # An animation gives its first frame.
    animation = os.path.join(work, "frames.gif")
    make("convert", "-delay", "10", "-size", "16x16", "xc:#ff0000", "xc:#0000ff", animation)
    out = os.path.join(work, "OUT.JPG")
    assert run(ASSETS, "picture", animation, out, "--force").returncode == 0
    pixel = reference_rgb(out)[:3]
    assert pixel[0] > 240 and pixel[2] < 15, pixel

    for case, data, expected in (("cut WebP", read(os.path.join(work, "alpha.webp"))[:40], "not a readable WebP"),
                                 ("cut TIFF", read(os.path.join(work, "deep.tif"))[:200], "not a readable TIFF"),
                                 ("cut GIF", read(animation)[:30], "not a readable GIF"),
                                 ("audio", b"RIFF\x24\x00\x00\x00WAVEfmt ", "a WAV audio, not a picture"),
                                 ("Ogg audio", b"OggS" + bytes(24) + b"\x01vorbis", "an Ogg Vorbis audio, not a picture")):
        bad = os.path.join(work, "bad.png")
        write(bad, data)
        result = run(ASSETS, "picture", bad, os.path.join(work, "BAD.JPG"))
        assert result.returncode == 1 and bad in output(result) and expected in output(result), \
            f"{case}: {output(result)}"
        assert not os.path.exists(os.path.join(work, "BAD.JPG")), case


@xvfb.sanitizers("address")
def test_pack_makes_a_demo_of_a_folder_of_files():
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    shutil.copy(os.path.join(FIXTURES, "scene.glb"), os.path.join(mine, "SHIP.glb"))
    shutil.copy(os.path.join(FIXTURES, "scene.fbx"), os.path.join(mine, "ddd.FBX"))
    shutil.copy(os.path.join(DEBIAN_MODELS, "STL", "Wuson.stl"), os.path.join(mine, "Fl.stl"))
    make("sox", "-n", "-r", "48000", "-c", "2", os.path.join(mine, "MUSIC1.flac"), "synth", "70", "sine", "220")
    make("convert", "-size", "300x200", "gradient:#ffe000-#ff0060", os.path.join(mine, "ship.webp"))
    make("convert", "-size", "64x64", "xc:#3060ff", "-colorspace", "CMYK", os.path.join(mine, "PIC03.jpg"))
    make("sox", "-n", "-r", "16000", "-c", "1", os.path.join(mine, "shoot.wav"), "synth", "0.3", "square", "800")
    write(os.path.join(mine, "notes.txt"), b"not named after anything\n")
    # Named after entries, but nothing to read: a pipe nobody writes to, a link in a loop.
    os.mkfifo(os.path.join(mine, "PIC05.png"))
    os.symlink("CITY.jpg", os.path.join(mine, "CITY.jpg"))
    data = os.path.join(work, "data")
    result = run(ASSETS, "pack", mine, data, "--base", CONTENT, "--store")
    text = output(result)
    assert result.returncode == 0, text
    for replaced in ("SHIP.HJB replaced by", "DDD.HJB replaced by", "FL.HJB replaced by", "MUSIC1.MP3 replaced by",
                     "SHIP.JPG replaced by", "PIC03.JPG replaced by", "SHOOT.WAV replaced by"):
        assert replaced in text, f"'{replaced}' missing from\n{text}"
    assert "notes.txt: left out, no entry is named notes" in text, text
    assert "PIC05.png: left out, it is a named pipe" in text and "PIC05.JPG replaced" not in text, text
    assert "CITY.jpg: left out: Too many levels of symbolic links" in text, text
    checked = run(PACK, "verify", "--demo", data)
    assert checked.returncode == 0, output(checked)

    # The demo draws it: the ship scene with the new ship in its new colours differs from the default's.
    frames = os.path.join(work, "frames")
    for pack, name in ((data, "mine"), (os.path.join(BUILD, "data"), "default")):
        drawn = run(RENDER, "--data", pack, "--size", "160x120", "--fps", "10", "--at", "450", "-o",
                    os.path.join(frames, name))
        assert drawn.returncode == 0, output(drawn)
    ours = reference_rgb(os.path.join(frames, "mine", "part1-450.png"))
    theirs = reference_rgb(os.path.join(frames, "default", "part1-450.png"))
    changed = sum(1 for i in range(0, len(ours), 3) if max(abs(ours[i + c] - theirs[i + c]) for c in range(3)) > 40)
    assert changed > 300, f"only {changed} pixels differ from the default ship scene"


def long_song(path, seconds=180):
    """Minutes of music of sox's making: plucked chords over a hiss, as full of detail as a recording, so
    that an MP3 of it packs hardly smaller."""
    hiss, chords = path + ".hiss.wav", path + ".chords.wav"
    make("sox", "-n", "-r", "44100", "-c", "2", hiss, "synth", str(seconds), "whitenoise", "vol", "0.5")
    make("sox", "-n", "-r", "44100", "-c", "2", chords, "synth", str(seconds), "pluck", "A2", "pluck", "E3", "pluck",
         "C4", "tremolo", "1.8", "50")
    make("sox", "-m", hiss, chords, path)
    os.remove(hiss)
    os.remove(chords)


def test_pack_fits_full_length_songs_of_ones_own():
    """Songs of several minutes for both parts: part one's bit rate is chosen from what the rest of the pack
    leaves, the pack passes verify --demo, the demo plays it and the renderer draws it."""
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    long_song(os.path.join(mine, "MUSIC.flac"))
    shutil.copy(os.path.join(mine, "MUSIC.flac"), os.path.join(mine, "Music1.flac"))
    data = os.path.join(work, "data")
    result = run(ASSETS, "pack", mine, data, "--base", CONTENT)
    text = output(result)
    assert result.returncode == 0, text
    rate = re.search(r"MUSIC\.MP3: part one track, [^\n]*\), (\d+) kbit/s", text)
    assert rate and int(rate.group(1)) < 320, text
    assert f"MUSIC.MP3: {rate.group(1)} kbit/s, the highest rate whose track fits the " in text, text
    assert "bytes that the pack being made leaves for part one's track" in text, text
    assert re.search(r"MUSIC1\.MP3: part two track, [^\n]*\), 192 kbit/s", text), text
    checked = run(PACK, "verify", "--demo", data)
    assert checked.returncode == 0 and "ok    demo arena" in output(checked), output(checked)

    # Played: the real program loads it and plays until Escape.
    played = faults.run(work, escape_after_frames=30, timeout=60)
    assert played.code == 0 and played.escaped and not played.boxes, played
    # Rendered: a frame of each part.
    frames = os.path.join(work, "frames")
    for part, at in (("1", "450"), ("2", "700")):
        drawn = run(RENDER, "--data", data, "--size", "160x120", "--part", part, "--at", at, "-o", frames)
        assert drawn.returncode == 0, output(drawn)
        assert max(reference_rgb(os.path.join(frames, f"part{part}-{at}.png"))) > 60, f"part {part} is black"


def test_pack_takes_an_mp3_made_for_its_part_as_it_is():
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    made = os.path.join(mine, "music.mp3")
    make("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100", "-ac", "2", "-t", "63.5",
         "-c:a", "libmp3lame", "-b:a", "160k", made)
    data = os.path.join(work, "data")
    result = run(ASSETS, "pack", mine, data, "--base", CONTENT, "--store")
    assert result.returncode == 0 and "MUSIC.MP3: part one track, taken as it is" in output(result), output(result)
    extracted = run(PACK, "extract", data, "MUSIC.MP3")
    assert extracted.returncode == 0 and extracted.stdout == read(made), output(extracted)


def test_pack_that_cannot_fit_says_what_takes_the_room():
    """A base of content whose pictures leave no room for part one's track, even at the lowest rate: the
    pack is refused with what takes the arena and what would make it fit, and nothing is written."""
    work = folder()
    base = os.path.join(work, "base")
    shutil.copytree(CONTENT, base)
    for name, size in (("LOADING.JPG", "640x480"), ("SHIP.JPG", "512x512"), ("ENV.JPG", "1024x512"),
                       ("ENV1.JPG", "1024x512"), ("ENV2.JPG", "1024x512"), ("ENV3.JPG", "1024x512"),
                       ("ENV4.JPG", "1024x512"), ("ENV5.JPG", "1024x512")):
        make("convert", "-size", size, "xc:gray", "+noise", "Random", "-quality", "98", os.path.join(base, name))
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    make("sox", "-n", "-r", "44100", "-c", "2", os.path.join(mine, "MUSIC.wav"), "synth", "70", "pinknoise")
    data = os.path.join(work, "data")
    result = run(ASSETS, "pack", mine, data, "--base", base, "--store")
    text = output(result)
    assert result.returncode == 1 and not os.path.exists(data), text
    assert "MUSIC.MP3: 32 kbit/s, the lowest rate: the pack being made leaves" in text, text
    said = re.search(r"demo arena: start-up needs ([\d,]+) bytes, ([\d,]+) more than its 23,000,000: the pack takes "
                     r"[\d,]+ \(the most \w+\.\w+ [\d,]+, [^)]*\), the decompressor's window 1,048,576, part two's "
                     r"pictures 14,217,216 in pixels \(the largest WORDS\.JPG, 512 x 1350, with 2,764,800\), the meshes "
                     r"[\d,]+ and the second track's buffer 1,600,000; it fits with ([\d,]+) bytes less: [^\n]*smaller "
                     r"pictures", text)
    assert said and said.group(2) == said.group(3), text
    assert "not written; the pack would not run the demo" in text, text


@xvfb.sanitizers("address")
def test_pack_refuses_what_it_cannot_place():
    work = folder()
    for case, name, data, expected in (
            ("a kind no entry of the name holds", "SHIP.txt", b"just words\n",
             "but SHIP is SHIP.HJB (a mesh) or SHIP.JPG (a picture)"),
            ("a model that does not read", "CITY01.glb", read(os.path.join(FIXTURES, "scene.glb"))[:5000],
             "CITY01.glb")):
        mine = os.path.join(work, case.replace(" ", "-"))
        os.mkdir(mine)
        write(os.path.join(mine, name), data)
        data_path = os.path.join(work, "data")
        result = run(ASSETS, "pack", mine, data_path, "--base", CONTENT, "--store")
        assert result.returncode == 1 and expected in output(result), f"{case}: {output(result)}"
        assert not os.path.exists(data_path), f"{case}: wrote a pack"
        assert [n for n in os.listdir(work) if n.startswith(".afterglow-pack")] == [], "left its work folder"


@xvfb.sanitizers("address")
def test_an_interrupted_pack_leaves_nothing_behind():
    """SIGTERM while a track of the folder is being converted: exit status 143, and no pack nor anything else
    beside it."""
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    make("sox", "-n", "-r", "44100", "-c", "2", os.path.join(mine, "MUSIC.flac"), "synth", "70", "sine", "330")
    proc = subprocess.Popen([ASSETS, "pack", mine, os.path.join(work, "data"), "--base", CONTENT, "--store"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60 * xvfb.TIMEOUT_SCALE
    said = b""
    while b"MUSIC.MP3: converting" not in said:
        assert proc.poll() is None, f"ended with {proc.returncode} before converting: {proc.stderr.read()}"
        assert time.monotonic() < deadline, f"not converting within a minute: {said}"
        if select.select([proc.stdout], [], [], 0.1)[0]:
            said += os.read(proc.stdout.fileno(), 4096)
    proc.send_signal(signal.SIGTERM)
    _, err = proc.communicate(timeout=60 * xvfb.TIMEOUT_SCALE)
    assert proc.returncode == 128 + signal.SIGTERM, f"exit {proc.returncode}: {err.decode()}"
    assert sorted(os.listdir(work)) == ["mine"], os.listdir(work)


@xvfb.sanitizers("address")
def test_pack_writes_where_it_is_told_from_a_working_folder_of_any_length():
    """DIR and OUT relative to a working folder whose full name is longer than a path may be: the pack is
    written there, and nothing else is."""
    work = folder()
    here = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(21):  # 21 names of 200 bytes: past the 4096 bytes of a path
        os.mkdir("d" * 200, dir_fd=here)
        deeper = os.open("d" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=here)
        os.close(here)
        here = deeper
    os.mkdir("mine", dir_fd=here)
    sound = os.open("mine/shoot.wav", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=here)
    os.write(sound, read(os.path.join(CONTENT, "IN01.WAV")))
    os.close(sound)

    def run_here(*command):
        return subprocess.run(command, preexec_fn=lambda: os.fchdir(here), pass_fds=(here,), capture_output=True,
                              timeout=300)

    result = run_here(ASSETS, "pack", "mine", "data", "--base", CONTENT, "--store")
    assert result.returncode == 0 and "data: SHOOT.WAV replaced by mine/shoot.wav" in output(result), output(result)
    assert sorted(os.listdir(here)) == ["data", "mine"], os.listdir(here)
    checked = run_here(PACK, "verify", "--demo", "data")
    assert checked.returncode == 0, output(checked)
    os.close(here)


@xvfb.sanitizers("address")
def test_pack_writes_over_no_file_of_the_users():
    work = folder()
    mine = os.path.join(work, "mine")
    os.mkdir(mine)
    shutil.copy(os.path.join(FIXTURES, "scene.glb"), os.path.join(mine, "SHIP.glb"))
    notes = os.path.join(work, "notes.txt")
    write(notes, b"the user's own notes\n")
    before = {path: read(path) for path in (notes, os.path.join(mine, "SHIP.glb"))}
    for args, expected in (([mine, notes], "'" + notes + "' exists and is not a data pack or an archive (--force"),
                           ([mine, os.path.join(mine, "SHIP.glb"), "--force"], "is also one of the inputs")):
        result = run(ASSETS, "pack", *args, "--base", CONTENT, "--store")
        assert result.returncode == 1 and expected in output(result), f"{args}: {output(result)}"
        for path, content in before.items():
            assert read(path) == content, f"{args} changed {path}"
    assert sorted(os.listdir(work)) == ["mine", "notes.txt"] and os.listdir(mine) == ["SHIP.glb"]


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
