"""Fault tests of the real program: data packs with something wrong in them, made from the pack the build
has, and a run of afterglow that answers every message box it opens until the program ends.

A fault test passes when the program ends as documented (exit 0 after the specified behaviour, or a message
and exit 1), never by a signal, a sanitizer report or a hang.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import demo_pack  # noqa: E402
import xvfb  # noqa: E402

BUILD = demo_pack.BUILD
PROGRAM = os.path.join(BUILD, "afterglow")
PACK_TOOL = os.path.join(BUILD, "afterglow-pack")
BOX_TITLES = ("afterglow", "Error!")


def default_pack():
    """The build's default pack, or the demo tests' small complete one where the build has none."""
    pack = os.path.join(BUILD, "data")
    return pack if os.path.exists(pack) else demo_pack.cached()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def default_entries():
    """Every entry of the default pack as (name, bytes), in archive order. Extracted with afterglow-pack once
    per build of the pack and kept beside the build's tests."""
    import shutil
    pack = default_pack()
    stamp = os.stat(pack)
    cache = os.path.join(BUILD, "tests", f"fault-entries-{stamp.st_size}-{stamp.st_mtime_ns}")
    if not os.path.exists(cache):
        work = tempfile.mkdtemp(prefix="fault-entries-", dir=os.path.join(BUILD, "tests"))
        listing = subprocess.run([PACK_TOOL, "list", pack], capture_output=True, text=True, check=True,
                                 timeout=xvfb.scaled(60))
        names = [line.split()[0] for line in listing.stdout.splitlines()[:-1]]
        for name in names:
            subprocess.run([PACK_TOOL, "extract", pack, name, "-o", os.path.join(work, name)], check=True,
                           timeout=xvfb.scaled(60))
        with open(os.path.join(work, "order"), "w") as f:
            f.write("\n".join(names))
        try:
            os.rename(work, cache)  # atomic: a test running beside this one sees all of it or none
        except OSError:
            shutil.rmtree(work)  # another test got there first
    with open(os.path.join(cache, "order")) as f:
        names = f.read().split("\n")
    return [(name, read(os.path.join(cache, name))) for name in names]


def write_pack(folder, entries, store=True):
    """Writes the entries as the data pack folder/data, stored unless told otherwise (stored builds are
    quick; compressed packs are smaller in the program's memory)."""
    files = os.path.join(folder, "entries")
    os.makedirs(files, exist_ok=True)
    paths = []
    for name, content in entries:
        paths.append(os.path.join(files, name))
        with open(paths[-1], "wb") as f:
            f.write(content)
    pack = os.path.join(folder, "data")
    # Compressing the default content takes seconds, but ten times as long in the thread checker's build on a
    # busy machine; the limit only guards against a hang.
    subprocess.run([PACK_TOOL, "build", pack, *paths, *(["--store"] if store else [])], check=True,
                   timeout=xvfb.scaled(600), stdout=subprocess.DEVNULL)
    return pack


def replaced(entries, **changes):
    """The entries with some contents replaced, by entry name (dots spelled as underscores)."""
    changes = {name.replace("_", "."): content for name, content in changes.items()}
    return [(name, changes.get(name, content)) for name, content in entries]


class Run:
    """What a run left behind: exit code, standard error, and the titles of the boxes answered."""

    def __init__(self, code, err, boxes, escaped):
        self.code, self.err, self.boxes, self.escaped = code, err, boxes, escaped

    def __repr__(self):
        return f"exit code {self.code}, boxes {self.boxes}, escaped {self.escaped}\nstderr:\n{self.err}"


def run(folder, program=PROGRAM, escape_after_frames=None, timeout=90, args=(), **env):
    """Runs the program in folder on a private display, pressing Return on every message box it opens.

    With escape_after_frames, presses Escape once the program has drawn that many frames after its loading
    picture with no box open (the demo would otherwise play for two minutes): the start-up's boxes all come
    before its first frame. Fails when the program is still running after timeout seconds, scaled."""
    timeout = xvfb.scaled(timeout)
    with xvfb.Xvfb() as x, tempfile.TemporaryFile() as err, tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "swaps.log")
        # Paced as a display with vertical sync would pace it, which leaves the processor to the tests beside it.
        env = {**xvfb.preloaded(xvfb.SWAP_COUNTER, AFTERGLOW_SWAP_LOG=log, AFTERGLOW_SWAP_HZ="60"), **env}
        environment = x.env(**env)
        for name, value in env.items():
            if value is None:
                del environment[name]
        proc = subprocess.Popen([program, *args], cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=err)
        boxes, escaped = [], False
        started = time.monotonic()
        while proc.poll() is None:
            if time.monotonic() - started > timeout:
                proc.kill()
                proc.wait()
                err.seek(0)
                raise AssertionError(f"still running after {timeout} s with {len(boxes)} boxes answered\n"
                                     + err.read().decode(errors="replace"))
            shown = [(window, title) for title in BOX_TITLES for window in x.windows_named(title)]
            for window, title in shown:
                x.xdotool("key", "--window", window, "Return")  # SDL takes it for the box's one button
                boxes.append(title)
            frames = xvfb.swaps(log) - 1
            if not shown and escape_after_frames is not None and not escaped and frames >= escape_after_frames:
                press_escape(x)
                escaped = True
            time.sleep(0.05)
        err.seek(0)
        return Run(proc.returncode, err.read().decode(errors="replace"), boxes, escaped)


def press_escape(x):
    """Escape in the program's window, focused first: answering boxes can leave the focus elsewhere."""
    windows = x.xdotool("search", "--onlyvisible", "--class", "afterglow").stdout.split()
    if windows:
        x.xdotool("windowfocus", windows[0])
        x.xdotool("key", "--window", windows[0], "Escape")


def assert_ended_as_documented(run):
    """Exit 0, or exit 1 after a message that says why; a negative code is a signal (a crash)."""
    assert run.code in (0, 1), f"ended by a signal or an unexpected code: {run}"
    assert "ERROR: AddressSanitizer" not in run.err and "runtime error:" not in run.err, f"sanitizer: {run}"
    if run.code == 1:
        assert "afterglow: " in run.err, f"exit 1 without a message: {run}"
