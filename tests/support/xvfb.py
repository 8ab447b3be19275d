"""Whole-program test helpers: a private Xvfb server, xdotool input, screenshots and process control.

Every test gets its own display: Xvfb picks a free display number itself (-displayfd), so tests can run in
parallel. The screen is 640x480x24, the size the demo asks for.
"""

import os
import re
import select
import struct
import subprocess
import tempfile
import time
import zlib

# The factor the build puts on every test's time limit (slow sanitizer builds, few cores); the waits below,
# which only guard against a hang, stretch by it too.
TIMEOUT_SCALE = float(os.environ.get("AFTERGLOW_TIMEOUT_SCALE", "1"))

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
# Preloaded into the program: one counts the pictures it shows, the other holds its loads (see their sources).
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")
LOAD_HOLD = os.path.join(BUILD, "lib", "libag_load_hold.so")


def scaled(seconds):
    """A guard against a hang, of that many seconds on a quiet machine with cores to spare, stretched by the
    build's factor. Tests wait for states, never for times: a guard is the only limit on a wait."""
    return seconds * TIMEOUT_SCALE


def wait_until(condition, what, timeout=30, proc=None, interval=0.05):
    """Polls condition() until it returns something true, and returns that. Fails naming what was awaited
    when the program (if given) ends first, or when the guard of timeout seconds, scaled, runs out."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = condition()
        if value:
            return value
        if proc is not None and proc.poll() is not None:
            err = proc.stderr.read() if proc.stderr else ""
            raise AssertionError(f"ended with exit code {proc.returncode} before {what}\n{err}")
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {scaled(timeout):.0f} s")
        time.sleep(interval)


def swaps(log):
    """How many pictures a program preloaded with SWAP_COUNTER has shown, from its AFTERGLOW_SWAP_LOG."""
    if not os.path.exists(log):
        return 0
    with open(log) as f:
        return len(f.read().splitlines())


def sanitizers(*builds):
    """Marks a test case that the sanitizer builds named run too: "address" (AddressSanitizer) where it reaches
    code that no unit test does, "thread" (ThreadSanitizer) where it also runs threads that no unit test
    does. CMake reads the mark from the script, so it stands on the line just above the case."""
    return lambda case: case


def preloaded(*libraries, **env):
    """Environment that preloads libraries into the program. In an AddressSanitizer build the sanitizer's
    runtime must load first, which a preloaded library prevents; the libraries the tests preload allocate
    nothing, so the check can be left out."""
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return dict(LD_PRELOAD=":".join(libraries), ASAN_OPTIONS=asan, **env)


class Xvfb:
    def __init__(self, width=640, height=480, depth=24):
        self.geometry = f"{width}x{height}x{depth}"
        self.proc = None
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.geometry, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it reported its display")
                number += chunk
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        if self.proc:
            stop(self.proc, timeout=scaled(5))

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        # With no session bus named, SDL's D-Bus client tries to launch one as the window system opens; a
        # bus that is not there is refused at once, and no test depends on the user's own.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/afterglow-tests-bus"
        env.update(extra)
        return env

    def xdotool(self, *args, timeout=15):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                              timeout=timeout * TIMEOUT_SCALE)

    def wait_for_window(self, wm_class="afterglow", timeout=15):
        """Waits until a visible window of that class maps; returns its id."""
        return wait_until(lambda: self.xdotool("search", "--onlyvisible", "--class", wm_class).stdout.split(),
                          f"a window of class {wm_class} mapped", timeout)[0]

    def wait_for_focus(self, window, timeout=15):
        """Waits until the window has the keyboard focus. Where no window manager runs, the program gives
        its window the focus itself after the map, and a key pressed before goes to no one."""
        wait_until(lambda: self.xdotool("getwindowfocus").stdout.strip() == window, "the window focused", timeout)

    def windows_named(self, title):
        """Ids of the top-level windows with exactly that title, other than the program's own window (which
        is titled "afterglow" too, and carries the class the message boxes lack). Read with xwininfo, since
        SDL's message boxes carry UTF-8 titles that xdotool's name search does not match."""
        out = subprocess.run(["xwininfo", "-root", "-children"], env=self.env(), capture_output=True, text=True,
                             timeout=scaled(10)).stdout
        found = []
        for line in out.splitlines():
            match = re.match(r'\s+(0x[0-9a-f]+) "(.*)": \((.*?)\)', line)
            if match and match.group(2) == title and "afterglow" not in match.group(3):
                found.append(match.group(1))
        return found

    def close_message_box(self, proc, title, timeout=15):
        """Waits for a message box with that title and presses Return in it. Returns True once it is closed,
        False if the program ended without showing one; fails if neither happens within timeout seconds."""
        boxes = wait_until(lambda: proc.poll() is not None or self.windows_named(title),
                           f"a message box titled {title!r}", timeout)
        if boxes is True:
            return False
        self.xdotool("windowfocus", "--sync", boxes[0])
        self.xdotool("key", "--window", boxes[0], "Return")
        return True

    def key(self, name):
        self.xdotool("key", name)

    def screenshot(self):
        """The whole screen as (width, height, rgb bytes), read with ffmpeg's X11 grabber."""
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "screen.png")
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", self.display,
                            "-frames:v", "1", "-pix_fmt", "rgb24", path], env=self.env(), check=True,
                           timeout=scaled(30))
            return read_png(path)


def stop(proc, timeout=5):
    """Ends a server the test started: asked to, then killed if it takes longer than timeout seconds."""
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def picture_rect(width, height):
    """Where a full screen of that size shows the 640x480 picture: the largest 4:3 rectangle, centred, as
    (x, y, width, height) from the top-left corner."""
    if width * 3 >= height * 4:
        w, h = (height * 8 + 3) // 6, height
    else:
        w, h = width, (width * 6 + 3) // 8
    return (width - w) // 2, (height - h) // 2, w, h


def screen_point(width, height, x, y):
    """The screen pixel at the centre of picture pixel (x, y), y down from the top, on a full screen of that
    size."""
    left, top, w, h = picture_rect(width, height)
    return left + int((x + 0.5) * w / 640), top + int((y + 0.5) * h / 480)


def read_png(path):
    """Decodes an 8-bit RGB or RGBA PNG into (width, height, rgb bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    pos, idat, width, height, color = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, bits, color = struct.unpack(">IIBB", body[:10])
            assert bits == 8 and color in (2, 6), f"{path}: unsupported PNG format"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels == 3:
            out += line
        else:
            for x in range(width):
                out += line[x * 4:x * 4 + 3]
    return width, height, bytes(out)


def start(program, xvfb, cwd, args=(), **env):
    """Starts a program on the test display with SDL's dummy audio driver."""
    return subprocess.Popen([program, *args], cwd=cwd, env=xvfb.env(**env), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(proc, timeout):
    """Waits for the program to end; kills it and fails if it takes longer than timeout seconds, scaled."""
    timeout = scaled(timeout)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError(f"still running after {timeout} s\nstdout: {out}\nstderr: {err}")
    return proc.returncode, out, err


def end_by_signal(proc, number, timeout=5):
    """Sends the signal and waits for the program to end. Returns the exit code, standard error and the
    seconds until the program said that it ends: the kernel's teardown of a process after that is not the
    program's to hurry, and takes a good part of a second for the sanitizers' large address spaces."""
    sent = time.monotonic()
    proc.send_signal(number)
    err, said = b"", None
    fd = proc.stderr.fileno()
    while said is None and time.monotonic() - sent < scaled(timeout):
        if select.select([fd], [], [], 0.05)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            err += chunk
            if b"ended by" in err:
                said = time.monotonic() - sent
    code, _, rest = finish(proc, timeout)
    if isinstance(rest, bytes):
        rest = rest.decode(errors="replace")
    return code, err.decode(errors="replace") + (rest or ""), said


def run_tests(namespace, argv):
    """Runs the test_* functions of a module (those named on the command line, or all), printing each result."""
    import sys
    import traceback
    import shutil
    names = argv[1:] or sorted(n for n in namespace if n.startswith("test_") and callable(namespace[n]))
    # Every temporary file of the run, the programs' own included, goes into one folder that is removed at the
    # end, so that a suite run many times does not fill the disk. A failing run keeps it for a look.
    scratch = tempfile.mkdtemp(prefix="afterglow-run-")
    tempfile.tempdir = scratch
    os.environ["TMPDIR"] = scratch
    failed = 0
    for name in names:
        started = time.monotonic()
        try:
            namespace[name]()
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        except Exception:
            failed += 1
            print(f"FAIL {name} (its files are in {scratch})")
            traceback.print_exc()
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failed else 0)
