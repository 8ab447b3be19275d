"""afterglow-pack on real files: build, list, extract and verify, as data packs and as plain archives."""

import hashlib
import os
import random
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xvfb  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import command_lines  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
TOOL = os.path.join(BUILD, "afterglow-pack")
MARKER = b"Rar!\x1a\x07\x00"

# Files of every machine this runs on: text, and binaries of some size (small enough that the sanitizer
# builds compress them quickly).
INPUTS = ["/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
          "/usr/share/common-licenses/BSD", shutil.which("ls"), shutil.which("Xvfb")]


def run(*args, cwd=None):
    # A hang guard: compressing takes seconds here, ten times as long in the sanitizer builds on a busy machine.
    return subprocess.run([TOOL, *args], capture_output=True, cwd=cwd, timeout=xvfb.scaled(300))


def folder():
    return tempfile.mkdtemp(prefix="afterglow-pack-tool-")


def run_in_deleted_folder(cwd, *args):
    """Runs the tool in the folder cwd, removed just before: a working folder deleted under the user."""
    return subprocess.run(["sh", "-c", 'rmdir "$PWD" && exec "$@"', "sh", TOOL, *args], cwd=cwd,
                          capture_output=True, timeout=300)


def build(out, *extra):
    result = run("build", out, *INPUTS, *extra)
    assert result.returncode == 0, result.stderr.decode()
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_both_forms_list_extract_and_verify_byte_for_byte():
    work = folder()
    for form, options in (("pack", []), ("plain", ["--plain"]), ("solid", ["--solid"])):
        out = os.path.join(work, form)
        build(out, *options)
        assert read(out).startswith(MARKER) == (form == "plain"), form

        listing = run("list", out).stdout.decode().splitlines()
        assert len(listing) == len(INPUTS) + 1, listing
        for line, path in zip(listing, INPUTS):
            data = read(path)
            fields = line.split()
            assert fields[0] == os.path.basename(path) and fields[3:] == [str(len(data)), f"{zlib.crc32(data):08x}"], line
            assert fields[1] == "compressed" and int(fields[2]) < len(data), line
        total = sum(len(read(p)) for p in INPUTS)
        totals = listing[-1].split()
        assert totals[:2] + totals[3:] == [str(len(INPUTS)), "entries", str(total)], listing[-1]

        for path in INPUTS:
            name = os.path.basename(path)
            to_stdout = run("extract", out, name)
            assert to_stdout.returncode == 0, to_stdout.stderr.decode()
            assert to_stdout.stdout == read(path), f"{form}: {name} differs"
            target = os.path.join(work, f"{name}.{form}.out")
            assert run("extract", out, name.lower(), "-o", target).returncode == 0
            assert read(target) == read(path), f"{form}: {name} via -o differs"

        verified = run("verify", out)
        assert verified.returncode == 0, verified.stdout.decode() + verified.stderr.decode()
        assert f"{len(INPUTS)} entries, every size and CRC-32 matches" in verified.stdout.decode()


def test_builds_are_reproducible_and_the_seed_shows_in_the_first_bytes():
    work = folder()
    first, second, seeded = (os.path.join(work, n) for n in ("first", "second", "seeded"))
    build(first)
    build(second)
    assert read(first) == read(second)
    build(seeded, "--seed", "0x01020304")
    assert read(seeded)[:7] == b"\x04\x03\x02\x01\x1a\x07\x00"
    assert read(seeded)[7:] != read(first)[7:]
    decimal = os.path.join(work, "decimal")
    build(decimal, "--seed", str(0x01020304))
    assert read(decimal) == read(seeded)


def test_the_default_pack_keeps_its_bytes():
    """The build's pack of the default content, byte for byte: a change to the compressor that should only
    make it faster, or to the content's generators, shows here. A change meant to alter the bytes updates
    the digest."""
    digest = hashlib.sha256(read(os.path.join(BUILD, "data"))).hexdigest()
    assert digest == "22e6aeaef44441798c2ef3c7679ac873a7146489bcd37dd3c3af603826098290", digest


def test_verify_catches_a_flipped_byte_anywhere_that_matters():
    work = folder()
    pack = os.path.join(work, "data")
    build(pack)
    original = read(pack)
    size = len(original)
    # In a header, in a name, in the middle of an entry, in the last byte.
    for offset in (12, 25, 60, size // 2, size - 1):
        damaged = bytearray(original)
        damaged[offset] ^= 0x10
        with open(pack, "wb") as f:
            f.write(damaged)
        result = run("verify", pack)
        assert result.returncode == 1, f"offset {offset}: {result.stdout.decode()}"
        assert result.stdout.decode().count("\n") >= 1, f"offset {offset}: no problem line"
        assert "data: " in result.stderr.decode(), result.stderr.decode()


def test_a_pack_that_would_not_run_the_demo_is_written_with_one_warning():
    work = folder()
    content = os.path.join(BUILD, "content")
    default = [os.path.join(content, name) for name in sorted(os.listdir(content))]
    padding = os.path.join(work, "PAD.BIN")
    with open(padding, "wb") as f:
        f.write(random.Random(3).randbytes(2000000))
    for case, files, says in (("the default content", default, None),
                              ("two megabytes more", default + [padding], "demo arena: start-up needs"),
                              ("files of another kind", INPUTS, "WORDS.JPG: missing; the demo loads it")):
        out = os.path.join(work, "data")
        result = run("build", out, *files, "--store")
        err = result.stderr.decode()
        assert result.returncode == 0, f"{case}: {err}"
        verified = run("verify", "--demo", out)
        assert (verified.returncode == 0) == (says is None), f"{case}: {verified.stdout.decode()}"
        if says is None:
            assert err == "", f"{case}: {err}"
            continue
        assert err.count("\n") == 1 and err.startswith(f"afterglow-pack: warning: '{out}' would fail 'verify --demo': "), \
            f"{case}: {err}"
        assert says in err and f"verify --demo {out}" in err, f"{case}: {err}"


@xvfb.sanitizers("address")
def test_options_may_stand_anywhere():
    work = folder()
    out = os.path.join(work, "anywhere")
    result = run("--plain", "build", "--seed", "7", out, INPUTS[0], "--store")
    assert result.returncode == 0, result.stderr.decode()
    assert read(out).startswith(MARKER)
    target = os.path.join(work, "gpl")
    assert run("-o", target, "extract", out, "GPL-3").returncode == 0
    assert read(target) == read(INPUTS[0])


@xvfb.sanitizers("address")
def test_help_on_the_tool_and_on_each_command_anywhere_on_the_line():
    command_lines.check_help_anywhere(TOOL, [
        ([], "usage: afterglow-pack COMMAND"),
        (["build", "OUT", "FILE", "--seed", "banana", "--store", "--solid"], "usage: afterglow-pack build"),
        (["list", "PACK", "junk"], "usage: afterglow-pack list"),
        (["extract", "PACK", "NAME", "-o", "FILE"], "usage: afterglow-pack extract"),
        (["verify", "PACK", "--demo", "--bogus"], "usage: afterglow-pack verify"),
    ])


@xvfb.sanitizers("address")
def test_command_lines_and_their_exit_status():
    work = folder()
    pack = os.path.join(work, "data")
    build(pack)
    same_name = os.path.join(work, "gpl-3")
    shutil.copy(INPUTS[0], same_name)
    x = os.path.join(work, "x")
    command_lines.check_lines(TOOL, [
        # Wrong lines: exit 2, named with the accepted form.
        (["build", x, INPUTS[0], "--seed", "0x100000000"], 2, "--seed takes a 32-bit number, decimal or 0x hex, not"),
        (["build", x, INPUTS[0], "--seed", "-1"], 2, "--seed takes a 32-bit number"),
        (["build", x, INPUTS[0], "--seed", "banana"], 2, "not 'banana'"),
        (["build", x, INPUTS[0], "--seed", "0x5E7E4552"], 2, "the seed 0x5E7E4552 is refused"),
        (["build", x, INPUTS[0], "--seed", "0x21726152"], 2, "is refused: its bytes read"),
        (["build", x, INPUTS[0], "--seed"], 2, "--seed needs a value N"),
        (["build", x, INPUTS[0], "--store", "--solid"], 2, "--store and --solid cannot go together"),
        (["build", x, INPUTS[0], "--plain=yes"], 2, "--plain takes no value"),
        (["build", x], 2, "too few arguments\nusage: afterglow-pack build OUT FILE..."),
        (["list"], 2, "usage: afterglow-pack list PACK"),
        (["list", pack, "junk"], 2, "unexpected argument 'junk'"),
        (["extract", pack, "GPL-3", "junk"], 2, "unexpected argument 'junk'"),
        (["extract", pack, "GPL-3", "-o"], 2, "--output needs a value FILE"),
        (["list", pack, "--store"], 2, "--store does not apply to list"),
        (["list", pack, "--bogus"], 2, "unknown option '--bogus'"),
        (["frobnicate"], 2, "unknown command 'frobnicate'"),
        ([], 2, "usage: afterglow-pack COMMAND"),
        # Failures: exit 1, naming the file.
        (["extract", pack, "NOT-THERE"], 1, "no entry named 'NOT-THERE'"),
        (["list", os.path.join(work, "missing")], 1, "cannot open '" + os.path.join(work, "missing") +
         "': No such file or directory"),
        (["verify", work], 1, "is a folder, not a regular file"),
        (["build", x, INPUTS[0], same_name], 1, "have the same name once letters are folded"),
        (["build", x, os.path.join(work, "nothing")], 1, "cannot open '" + os.path.join(work, "nothing") + "'"),
        (["build", x, os.path.join(work, "nothing")], 1, "'" + x + "' is not written"),
        # Success: exit 0; a value may follow its option after '='.
        (["build", x, INPUTS[0], "--seed=0x01020304", "--store"], 0, "seed 0x01020304"),
        (["--version"], 0, "afterglow-pack "),
    ])


@xvfb.sanitizers("address")
def test_files_that_are_no_pack_are_refused_at_once():
    work = folder()
    jpeg = os.path.join(BUILD, "content", "PIC00.JPG")
    empty_archive = os.path.join(work, "empty-archive")
    with open(empty_archive, "wb") as f:
        f.write(MARKER + struct.pack("<HBHHHI", 0, 0x73, 0, 13, 0, 0))
    cases = [("random bytes", bytes(random.Random(4).randrange(256) for _ in range(5000)),
              "holds no archive: it has no archive marker after its 4-byte seed"),
             ("three bytes", b"abc", "3 bytes long, too short to be a data pack or an archive"),
             ("four bytes", b"abcd", "holds no archive: it is too short for an archive's marker block"),
             ("the older layout", b"RE~^" + bytes(30), "the marker of the older archive layout")]
    paths = []
    for case, content, reason in cases:
        path = os.path.join(work, case.replace(" ", "-"))
        with open(path, "wb") as f:
            f.write(content)
        paths.append((case, path, reason))
    if os.path.exists(jpeg):
        paths.append(("a JPEG", jpeg, "holds no archive: it has no archive marker"))
    for case, path, reason in paths:
        for command in (["list", path], ["verify", path], ["verify", "--demo", path], ["extract", path, "X"]):
            result = run(*command)
            err = result.stderr.decode()
            assert result.returncode == 1, f"{case}, {command[0]}: exit {result.returncode}"
            assert err.count("\n") == 1 and f"'{path}' " in err and reason in err, f"{case}, {command}: {err}"
            assert result.stdout == b"", f"{case}, {command}: {result.stdout}"
    # An archive with no file entry at all: listed as empty, and a failure.
    listing = run("list", empty_archive)
    assert listing.returncode == 1 and listing.stdout.split()[:2] == [b"0", b"entries"], listing
    assert b"the archive holds no file entry" in listing.stderr, listing.stderr
    verified = run("verify", empty_archive)
    assert verified.returncode == 1 and b"no file entry can be reached" in verified.stdout, verified


@xvfb.sanitizers("address")
def test_list_on_a_cut_pack_fails_after_the_entries_it_reached():
    work = folder()
    pack = os.path.join(work, "data")
    build(pack, "--store")
    whole = read(pack)
    second = len(read(INPUTS[1]))
    # Cut inside the second entry's data: the first entry is whole, the second's header is there.
    cut = os.path.join(work, "cut")
    with open(cut, "wb") as f:
        f.write(whole[:len(whole) - sum(len(read(p)) for p in INPUTS[2:]) - second // 2])
    result = run("list", cut)
    assert result.returncode == 1, result
    names = [line.split()[0] for line in result.stdout.decode().splitlines()[:-1]]
    assert names == [os.path.basename(p) for p in INPUTS[:2]], result.stdout.decode()
    err = result.stderr.decode()
    assert f"{cut}: the file is cut short: the last entry's data runs" in err and err.count("\n") == 1, err


@xvfb.sanitizers("address")
def test_overwrites_leave_the_users_file_as_it_was():
    work = folder()
    picture = os.path.join(work, "pic00.jpg")
    copy = os.path.join(work, "copy")
    os.mkdir(copy)
    for path in INPUTS[:3]:
        shutil.copy(path, copy)
    shutil.copy(INPUTS[0], picture)
    pack = os.path.join(work, "data")
    build(pack)
    files = sorted(os.path.join(copy, n) for n in os.listdir(copy))
    before = {path: read(path) for path in [picture, pack, *files]}
    cases = [(["build", picture, picture], "'" + picture + "' is also one of the inputs"),
             # OUT forgotten: the first file would become a pack of the others.
             (["build", *files], "'" + files[0] + "' exists and is not a data pack or an archive (--force"),
             (["build", pack, INPUTS[0], pack], "is also one of the inputs"),
             (["extract", pack, "GPL-3", "-o", pack], "is the pack itself"),
             (["extract", pack, "GPL-3", "-o", os.path.join(work, ".", "data")], "is the pack itself")]
    for args, message in cases:
        result = run(*args)
        err = result.stderr.decode()
        assert result.returncode == 1 and message in err, f"{args}: exit {result.returncode}: {err}"
        assert "is left as it was" in err, f"{args}: {err}"
        for path, content in before.items():
            assert read(path) == content, f"{args} changed {path}"
        assert sorted(os.listdir(work)) == ["copy", "data", "pic00.jpg"], os.listdir(work)
    # A pack is replaced, and with --force any file.
    assert run("build", pack, INPUTS[1]).returncode == 0 and read(pack) != before[pack]
    assert run("build", files[0], INPUTS[1], "--force").returncode == 0
    assert read(files[0]).startswith(read(pack)[:4])


CONTENT = os.path.join(BUILD, "content")


@xvfb.sanitizers("address")
def test_extract_replaces_a_file_only_when_told_and_never_one_of_another_kind():
    work = folder()
    pack = os.path.join(work, "data")
    build_result = run("build", pack, os.path.join(CONTENT, "PIC00.JPG"), os.path.join(CONTENT, "SHIP.HJB"), "--store")
    assert build_result.returncode == 0, build_result.stderr.decode()
    photo, song, ship = (os.path.join(work, name) for name in ("photo.jpg", "song", "ship.hjb"))
    shutil.copy(os.path.join(CONTENT, "PIC04.JPG"), photo)
    shutil.copy(os.path.join(CONTENT, "MUSIC1.MP3"), song)
    shutil.copy(os.path.join(CONTENT, "DDD.HJB"), ship)
    files = sorted(os.listdir(work))
    before = {name: read(os.path.join(work, name)) for name in files}
    cases = [(["PIC00.JPG", "-o", photo], f"'{photo}' exists; --force (or -y) replaces it"),
             (["SHIP.HJB", "-o", ship], f"'{ship}' exists; --force (or -y) replaces it"),
             (["PIC00.JPG", "-o", song, "--force"], "it holds an MP3 audio, not the entry PIC00.JPG (a JPEG picture)"),
             (["SHIP.HJB", "-o", photo, "-y"], "but it would hold the entry SHIP.HJB (a mesh entry); name it .HJB"),
             (["PIC00.JPG", "-o", os.path.join(work, "x.mp3")], "but it would hold the entry PIC00.JPG"),
             (["PIC00.JPG", "-o", os.path.join(work, "none", "x.jpg")], f"there is no folder '{work}/none'")]
    for args, message in cases:
        result = subprocess.run([TOOL, "extract", pack, *args], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=xvfb.scaled(60))
        err = result.stderr.decode()
        assert result.returncode == 1 and message in err and err.count("\n") == 1, f"{args}: {err}"
        assert sorted(os.listdir(work)) == files, f"{args}: {os.listdir(work)}"
        for name, content in before.items():
            assert read(os.path.join(work, name)) == content, f"{args} changed {name}"
    for name, out, flag in (("PIC00.JPG", photo, "--force"), ("SHIP.HJB", ship, "-y")):
        assert run("extract", pack, name, "-o", out, flag).returncode == 0
        assert read(out) == read(os.path.join(CONTENT, name)), f"{name} was not extracted over {out}"
    assert run("extract", pack, "PIC00.JPG", "--force").returncode == 2, "--force without -o is a wrong line"


@xvfb.sanitizers("address")
def test_build_refuses_an_out_it_cannot_write_before_compressing():
    """Each OUT that no file can be made at is refused at once, with a message naming it and exit 1: never
    after the work, and never by an abort."""
    work = folder()
    odd = folder()  # what the cases need, apart from the folder that must stay empty
    os.symlink("loop", os.path.join(odd, "loop"))
    gone = os.path.join(odd, "gone")
    os.mkdir(gone)
    too_long = os.path.join(work, "/".join(["d" * 200] * 21), "data")
    cases = [(os.path.join(work, "none", "data"), None, f"there is no folder '{work}/none' to write"),
             (work, None, f"'{work}' is a folder"),
             (os.path.join(odd, "loop", "data"), None, f"cannot write '{odd}/loop/data': Too many levels of symbolic links"),
             (os.path.join(work, "n" * 256), None, f"cannot write '{work}/{'n' * 256}': File name too long"),
             (too_long, None, f"cannot write '{too_long}': File name too long"),
             ("data", gone, "cannot write 'data': the working folder has been deleted")]
    # A FILE that is missing is found only once OUT is let through.
    files = [*INPUTS, os.path.join(odd, "missing")]
    for out, cwd, message in cases:
        result = run_in_deleted_folder(cwd, "build", out, *files) if cwd else run("build", out, *files)
        err = result.stderr.decode()
        assert result.returncode == 1 and message in err, f"{out[:80]}: {err}"
        assert err.count("\n") == 2 and f"'{out}' is " in err.splitlines()[1], f"{out[:80]}: {err}"
        assert os.listdir(work) == [], os.listdir(work)


def compressing(pid, size):
    """Whether the tool has taken its signals (it blocks them for a thread of its own that waits for them)
    and has read that many bytes of input, which it compresses before it writes anything."""
    try:
        with open(f"/proc/{pid}/status") as f:
            blocked = int(next(line for line in f if line.startswith("SigBlk:")).split()[1], 16)
        with open(f"/proc/{pid}/io") as f:
            read = int(next(line for line in f if line.startswith("rchar:")).split()[1])
    except (OSError, StopIteration):
        return False  # ended meanwhile
    return all(blocked & 1 << (number - 1) for number in (signal.SIGINT, signal.SIGTERM)) and read >= size


@xvfb.sanitizers("address")
def test_a_build_interrupted_while_compressing_keeps_the_old_pack_and_leaves_no_temporary():
    """SIGINT or SIGTERM in the middle of the compression, before anything is written: exit status 128 + the
    signal's number, and the old pack as it was."""
    work = folder()
    pack = os.path.join(work, "data")
    build(pack, "--store")
    before = read(pack)
    # Several megabytes of text that compress slowly enough to be interrupted in the middle.
    words = random.Random(7).choices(open(INPUTS[0]).read().split(), k=1500000)
    big = os.path.join(work, "words")
    with open(big, "w") as f:
        f.write(" ".join(words))
    for signal_number in (signal.SIGINT, signal.SIGTERM):
        proc = subprocess.Popen([TOOL, "build", pack, big], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        xvfb.wait_until(lambda: compressing(proc.pid, os.path.getsize(big)), "the build compressing", proc=proc,
                        interval=0.01)
        assert not any(name.startswith("data.") for name in os.listdir(work)), "the build is writing already"
        proc.send_signal(signal_number)
        _, err = proc.communicate(timeout=xvfb.scaled(60))
        assert proc.returncode == 128 + signal_number, (proc.returncode, err)
        assert f"ended by {signal_number.name}".encode() in err, err
        assert read(pack) == before, f"{signal_number!r} changed the pack"
        assert sorted(os.listdir(work)) == ["data", "words"], os.listdir(work)


@xvfb.sanitizers("address")
def test_a_failed_build_keeps_the_old_pack():
    work = folder()
    pack = os.path.join(work, "data")
    build(pack)
    before = read(pack)
    assert run("build", pack, INPUTS[0], os.path.join(work, "missing")).returncode == 1
    assert read(pack) == before
    assert sorted(os.listdir(work)) == ["data"], os.listdir(work)


@xvfb.sanitizers("address")
def test_an_interrupted_build_leaves_the_old_pack_whole_and_no_temporary_file():
    """SIGTERM or SIGINT while the pack is being written: exit status 128 + the signal's number, the old pack
    as it was, nothing else beside it. The signal is sent the moment the temporary file shows, a few tries
    until one lands before the rename."""
    work = folder()
    pack = os.path.join(work, "data")
    big = os.path.join(work, "big.bin")
    with open(big, "wb") as f:
        f.write(os.urandom(16 << 20))
    old = ("build", pack, INPUTS[0], "--store")
    assert run(*old).returncode == 0
    before = read(pack)
    caught = set()
    for attempt in range(12):
        number = (signal.SIGTERM, signal.SIGINT)[attempt % 2]
        proc = subprocess.Popen([TOOL, "build", pack, big, "--store"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        while proc.poll() is None and not any(name.startswith("data.") for name in os.listdir(work)):
            pass
        proc.send_signal(number)
        _, err = proc.communicate(timeout=xvfb.scaled(60))
        assert sorted(os.listdir(work)) == ["big.bin", "data"], f"left beside the pack: {os.listdir(work)}"
        if proc.returncode == 0:  # the rename came first: the new pack, whole
            assert run("verify", pack).returncode == 0
            assert run(*old).returncode == 0
            continue
        assert proc.returncode == 128 + number, f"exit code {proc.returncode}: {err.decode()}"
        assert f"ended by {number.name}".encode() in err, err
        if read(pack) != before:
            # The signal came after the rename, on the way out: the build was complete, and the pack in
            # place must be the new one, whole.
            listed = run("list", pack)
            assert run("verify", pack).returncode == 0 and b"big.bin" in listed.stdout, \
                "the old pack was changed, and is not the new one"
            assert run(*old).returncode == 0
            continue
        caught.add(number)
        if len(caught) == 2:
            break
    assert len(caught) == 2, f"only {caught} landed while the pack was written"


@xvfb.sanitizers("address")
def test_extract_writes_a_named_pipe_in_place():
    # A device or a pipe given as the output is written to, not replaced by a new file.
    work = folder()
    pack = os.path.join(work, "data")
    build(pack)
    pipe = os.path.join(work, "pipe")
    os.mkfifo(pipe)
    reader = subprocess.Popen(["cat", pipe], stdout=subprocess.PIPE)
    result = run("extract", pack, os.path.basename(INPUTS[0]), "-o", pipe)
    out, _ = reader.communicate(timeout=xvfb.scaled(30))
    assert result.returncode == 0, result.stderr.decode()
    assert out == read(INPUTS[0])
    assert stat.S_ISFIFO(os.stat(pipe).st_mode), "the pipe was replaced by a file"
    assert sorted(os.listdir(work)) == ["data", "pipe"], os.listdir(work)


@xvfb.sanitizers("address")
def test_a_pipe_or_a_device_to_read_is_refused_without_waiting_on_it():
    """A named pipe that nobody writes to would hold the open for ever; it is refused at once, as a device is,
    naming it, exit 1."""
    work = folder()
    pipe = os.path.join(work, "pipe")
    os.mkfifo(pipe)
    out = os.path.join(work, "out")
    for path, kind in ((pipe, "a named pipe"), ("/dev/zero", "a device")):
        for args in (["list", path], ["verify", path], ["verify", "--demo", path], ["extract", path, "X"],
                     ["build", out, INPUTS[0], path]):
            result = subprocess.run([TOOL, *args], capture_output=True, timeout=60 * xvfb.TIMEOUT_SCALE)
            err = result.stderr.decode()
            assert result.returncode == 1 and f"'{path}' is {kind}, not a regular file" in err, f"{args}: {err}"
    assert sorted(os.listdir(work)) == ["pipe"], os.listdir(work)


@xvfb.sanitizers("address")
def test_a_replaced_pack_keeps_its_mode_and_owner_and_a_link_is_replaced_only_when_told():
    work = folder()
    pack = os.path.join(work, "data")
    build(pack, "--store")
    os.chmod(pack, 0o600)
    owner = (65534, 65534) if os.geteuid() == 0 else (os.getuid(), os.getgid())  # nobody, where root may
    os.chown(pack, *owner)
    assert run("build", pack, INPUTS[1], "--store").returncode == 0
    info = os.stat(pack)
    assert stat.S_IMODE(info.st_mode) == 0o600 and (info.st_uid, info.st_gid) == owner, oct(info.st_mode)

    # A second name of the pack, and a link to it: each replaced only with --force, which gives OUT a file of
    # its own and leaves the other name, or what the link points to, as it was.
    hard, soft = os.path.join(work, "hard"), os.path.join(work, "soft")
    os.link(pack, hard)
    os.symlink("data", soft)
    before = read(pack)
    for out, message in ((hard, f"'{hard}' is one of 2 names of one file (hard links); --force (or -y) gives"),
                         (soft, f"'{soft}' is a symbolic link to 'data'; --force (or -y) replaces the link")):
        result = run("build", out, INPUTS[2], "--store")
        assert result.returncode == 1 and message in result.stderr.decode(), result.stderr.decode()
        assert read(pack) == before and read(out) == before, f"{out} changed"
        result = run("build", out, INPUTS[2], "--store", "--force")
        assert result.returncode == 0, result.stderr.decode()
        assert read(out) != before and read(pack) == before, f"{out}: the other name changed"
    assert not os.path.islink(soft) and os.stat(pack).st_nlink == 1
    # The same for an extraction, which replaces a file only when told anyway.
    shutil.copy(INPUTS[2], hard)
    os.link(hard, os.path.join(work, "second"))
    os.remove(soft)
    os.symlink("hard", soft)
    for out, message in ((hard, f"'{hard}' is one of 2 names"), (soft, f"'{soft}' is a symbolic link to 'hard'")):
        result = run("extract", pack, "Apache-2.0", "-o", out)
        assert result.returncode == 1 and message in result.stderr.decode(), result.stderr.decode()
        assert read(out) == read(INPUTS[2]), f"{out} changed"


@xvfb.sanitizers("address")
def test_outputs_of_the_longest_names_a_folder_holds_are_written():
    """The temporary file beside OUT is named after it, cut short so that an OUT of up to 255 bytes works."""
    work = folder()
    pack = os.path.join(work, "data")
    build(pack, "--store")
    for length in (248, 249, 252, 255):
        name = os.path.join(work, "p" * length)
        assert run("build", name, INPUTS[0], "--store").returncode == 0, length
        assert run("build", name, INPUTS[1], "--store").returncode == 0, f"{length}: replacing it"
        assert run("verify", name).returncode == 0, length
        entry = os.path.join(work, "e" * length)
        result = run("extract", name, "Apache-2.0", "-o", entry)
        assert result.returncode == 0 and read(entry) == read(INPUTS[1]), f"{length}: {result.stderr.decode()}"
        os.remove(name)
        os.remove(entry)
    assert sorted(os.listdir(work)) == ["data"], os.listdir(work)


@xvfb.sanitizers("address")
def test_a_damaged_entry_never_takes_the_place_of_an_existing_file():
    """What a damaged entry yields goes to standard output or a new file, with exit 1; an existing file named
    with -o is left as it was, even with --force."""
    work = folder()
    path = os.path.join(work, "damaged")
    with open(path, "wb") as f:
        f.write(claiming_archive([(b"CUT", b"half of it", 1000)]))
    kept = os.path.join(work, "kept")
    with open(kept, "wb") as f:
        f.write(b"the user's file")
    damage = f"{path}: the entry 'CUT' is damaged: it yields 10 of the 1000 bytes its header gives"
    for out, flags, written, message in ((kept, ["--force"], b"the user's file", f"; '{kept}' is left as it was"),
                                         (os.path.join(work, "new"), [], b"half of it", ", and only those are written")):
        result = run("extract", path, "CUT", "-o", out, *flags)
        err = result.stderr.decode()
        assert result.returncode == 1 and damage + message in err and err.count("\n") == 1, err
        assert read(out) == written, out
    assert sorted(os.listdir(work)) == ["damaged", "kept", "new"], os.listdir(work)


def header(block_type, flags, body):
    """A block header with its CRC, for archives made by hand."""
    size = 7 + len(body)
    fields = struct.pack("<BHH", block_type, flags, size) + body
    return struct.pack("<H", zlib.crc32(fields) & 0xFFFF) + fields


def claiming_archive(entries):
    """A plain archive of stored entries (name, data, the size the header claims), each claim as it is."""
    archive = MARKER + header(0x73, 0, struct.pack("<HI", 0, 0))
    for name, data, claimed in entries:
        body = struct.pack("<IIBIIBBHI", len(data), claimed, 2, 0, 0, 20, 0x30, len(name), 0x20) + name
        archive += header(0x74, 0x8000, body) + data
    return archive


def other_writer_archive(entries):
    """A plain archive as another writer lays it out: a main header with a comment, Unix host, mode bits
    as attributes, and extended-time fields between each name and its data."""
    out = [MARKER + header(0x73, 0x0002, struct.pack("<HI", 0, 0) + b"comment")]
    for name, data in entries:
        times = b"\x00\xf0\x01\x02\x03"
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 3, zlib.crc32(data), 0x5A8E3C21, 20, 0x30,
                           len(name), 0o100644) + name + times
        out += [header(0x74, 0x8000 | 0x1000, body), data]
    return b"".join(out)


@xvfb.sanitizers("address")
def test_sizes_that_headers_claim_cost_no_memory():
    """Entries of a few bytes whose headers claim a gigabyte each: verify and extract report the short
    entries without touching memory for what the headers claim."""
    archive = claiming_archive([(b"BIG%d" % k, b"tiny", (1 << 30) - k) for k in range(8)])
    path = os.path.join(folder(), "claims")
    with open(path, "wb") as f:
        f.write(archive)
    code, out, _, peak = run_measured("verify", path)
    assert code == 1 and b"BIG0: extracts to 4 bytes" in out, out.decode()
    assert peak < 200, f"verify took {peak:.0f} MiB"
    code, out, err, peak = run_measured("extract", path, "BIG7")
    assert code == 1 and out == b"tiny" and b"'BIG7' is damaged: it yields 4 of the" in err, err.decode()
    assert peak < 200, f"extract took {peak:.0f} MiB"


def run_measured(*args):
    """Runs the tool; returns its exit code, standard output and error, and its peak resident MiB."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([TOOL, *args], stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return proc.returncode, out.read(), err.read(), usage.ru_maxrss / 1024


def scrambled(archive, seed):
    """The data pack of a plain archive: the seed over the first four bytes, then the keystream."""
    pack = bytearray(struct.pack("<I", seed) + archive[4:])
    state = seed

    def draw():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        return (state >> 16) & 0x7FFF

    word = draw() * 65536 + draw()
    for i in range(7, len(pack)):
        pack[i] ^= (word >> (8 * (i % 4))) & 0xFF
        if i % 4 == 0:
            word = draw() * 65536 + draw()
    return bytes(pack)


def test_verify_checks_every_one_of_seventy_thousand_entries():
    """A pack of many small entries, one of them damaged and one named again: verify reaches and names both,
    and no other."""
    entries = [(b"E%05d" % i, b"%d" % i) for i in range(70000)]
    entries[61234] = (b"e00007", b"again")
    archive = bytearray(other_writer_archive(entries))
    damaged = archive.rindex(b"E50000") + len(b"E50000") + 5  # past the name and its time fields
    archive[damaged] ^= 1
    path = os.path.join(folder(), "many")
    with open(path, "wb") as f:
        f.write(archive)
    result = run("verify", path)
    lines = result.stdout.decode().splitlines()
    problems = [line[len(path) + 2:] for line in lines if line.startswith((path + ": E", path + ": e"))]
    assert result.returncode == 1 and len(problems) == 2, result.stdout.decode()[-2000:]
    assert problems[0].startswith("E50000: CRC-32 is ") and problems[1].startswith("e00007: an earlier entry"), problems
    listed = run("list", path).stdout.decode().splitlines()
    assert listed[-1].startswith("70000 entries"), listed[-1]


def test_every_program_fails_when_its_standard_output_cannot_be_written():
    """Each program's output to a full disk (/dev/full) is a failure, exit 1 with a message naming the program;
    the same command with its output written ends 0."""
    pack = os.path.join(folder(), "pack")
    build(pack)
    cases = [
        ([TOOL, "list", pack], "afterglow-pack"),
        ([TOOL, "verify", pack], "afterglow-pack"),
        ([TOOL, "--help"], "afterglow-pack"),
        ([os.path.join(BUILD, "afterglow-assets"), "--version"], "afterglow-assets"),
        ([os.path.join(BUILD, "afterglow-render"), "--help"], "afterglow-render"),
        ([os.path.join(BUILD, "afterglow"), "--help"], "afterglow"),
        ([os.path.join(BUILD, "afterglow"), "--version"], "afterglow"),
        ([os.path.join(BUILD, "game", "afterglow-game"), "--version"], "afterglow-game"),
    ]
    wrong = []
    for command, program in cases:
        for target, code in (("/dev/full", 1), ("/dev/null", 0)):
            with open(target, "w") as out:
                done = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, text=True, timeout=xvfb.scaled(60))
            said = f"{program}: cannot write standard output" in done.stderr
            if done.returncode != code or said != (code == 1):
                wrong.append(f"{' '.join(command[1:])} > {target}: exit {done.returncode}, {done.stderr!r}")
    assert not wrong, "\n".join(wrong)


@xvfb.sanitizers("address")
def test_reads_archives_of_another_writer_in_both_forms():
    work = folder()
    entries = [(b"Notes.txt", read(INPUTS[1])), (b"TOOL", read(INPUTS[3])), (b"empty", b"")]
    archive = other_writer_archive(entries)
    for form, content in (("plain", archive), ("pack", scrambled(archive, 0x89ABCDEF))):
        path = os.path.join(work, form)
        with open(path, "wb") as f:
            f.write(content)
        verified = run("verify", path)
        assert verified.returncode == 0, form + ": " + verified.stdout.decode() + verified.stderr.decode()
        for name, data in entries:
            result = run("extract", path, name.decode().upper())
            assert result.returncode == 0 and result.stdout == data, f"{form}: {name}: {result.stderr.decode()}"


if __name__ == "__main__":
    import xvfb  # noqa: E402
    xvfb.run_tests(globals(), sys.argv)
