"""afterglow as a program: its window under Xvfb at several screen sizes, its options, keys and signals, and
its exit code."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import demo_pack  # noqa: E402
import faults  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "afterglow")
DATA = os.path.join(BUILD, "data")
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")


def working_dir():
    """A fresh folder with the default pack when the build has one, else with a pack of one small entry."""
    folder = tempfile.mkdtemp(prefix="afterglow-test-")
    if os.path.exists(DATA):
        os.symlink(DATA, os.path.join(folder, "data"))
    else:
        entry = os.path.join(folder, "README")
        with open(entry, "w") as f:
            f.write("a pack with nothing the demo looks for\n")
        subprocess.run([os.path.join(BUILD, "afterglow-pack"), "build", os.path.join(folder, "data"), entry],
                       check=True, capture_output=True)
    return folder


@xvfb.sanitizers("address", "thread")
def test_escape_quits_with_exit_code_0():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        x.wait_for_window()
        time.sleep(0.5)  # the focus event follows the map when no window manager runs
        x.key("Escape")
        code, out, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address", "thread")
def test_other_keys_are_ignored():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        x.wait_for_window()
        time.sleep(0.5)
        for key in ("a", "space", "Return", "q", "F4"):
            x.key(key)
        time.sleep(0.5)
        assert proc.poll() is None, f"ended on an ordinary key with exit code {proc.returncode}"
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


def geometry(x, window):
    values = dict(line.split("=", 1) for line in x.xdotool("getwindowgeometry", "--shell", window).stdout.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def strobe_pack():
    """The demo tests' pack of flat colours with a first track that does not play: part one ends at once and
    part two's opening strobe, white over the whole picture, flashes 4.2 to 4.6 s after loading. Built once
    per build folder."""
    cache = os.path.join(BUILD, "tests", "strobe-pack")
    if not os.path.exists(os.path.join(cache, "data")):
        work = tempfile.mkdtemp(prefix="strobe-pack-", dir=os.path.join(BUILD, "tests"))
        demo_pack.build(work)
        entries = os.path.join(work, "entries")
        with open(os.path.join(entries, "MUSIC.MP3"), "wb") as f:
            f.write(b"not an MP3 track" * 1000)
        names = [os.path.join(entries, name) for name in sorted(os.listdir(entries))]
        subprocess.run([demo_pack.PACK_TOOL, "build", os.path.join(work, "data"), *names, "--store"], check=True,
                       timeout=60, stdout=subprocess.DEVNULL)
        try:
            os.rename(work, cache)  # atomic: a test running beside this one sees all of it or none
        except OSError:
            shutil.rmtree(work)  # another test got there first
    return os.path.join(cache, "data")


def capture(x, width, height, seconds, rate=15):
    """The screen as grey frames (bytes, rows top down) over that many seconds."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "screen.raw")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate", str(rate),
                        "-draw_mouse", "0", "-i", x.display, "-t", str(seconds), "-f", "rawvideo", "-pix_fmt", "gray",
                        path], env=x.env(), check=True, timeout=60)
        with open(path, "rb") as f:
            data = f.read()
    size = width * height
    return [data[k:k + size] for k in range(0, len(data) - size + 1, size)]


def full_screen_keeps_its_bars_black(width, height):
    """At that screen size: the window covers the screen, and over three seconds that include the white strobe
    every pixel outside the picture stays black while the picture turns white."""
    folder = tempfile.mkdtemp(prefix="afterglow-screen-")
    os.symlink(strobe_pack(), os.path.join(folder, "data"))
    with xvfb.Xvfb(width, height) as x:
        proc = xvfb.start(PROGRAM, x, folder)
        window = x.wait_for_window()
        assert geometry(x, window) == (0, 0, width, height), geometry(x, window)
        x.close_message_box(proc, "afterglow")  # the first track is named as not playable
        x.xdotool("windowfocus", window)  # no window manager gives it back after the box
        loaded = time.monotonic()
        # The strobe is due 4.2 s after loading; the capture runs well past it, since on a loaded machine
        # (the sanitizer builds beside the rest of the suite) the program starts its clock late.
        time.sleep(max(0.0, loaded + 3.4 - time.monotonic()))
        frames = capture(x, width, height, 3.4)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
    assert code == 0, f"exit code {code}\n{err}"
    assert len(frames) >= 20, f"{len(frames)} frames captured"
    left, top, w, h = xvfb.picture_rect(width, height)
    whitest = 0
    for k, frame in enumerate(frames):
        rows = [frame[y * width:(y + 1) * width] for y in range(height)]
        for y, row in enumerate(rows):
            inside = top <= y < top + h
            bars = row if not inside else row[:left] + row[left + w:]
            assert not any(bars), f"frame {k}: row {y} has a bar pixel of level {max(bars)}"
        middle = rows[top + h // 2][left:left + w]
        whitest = max(whitest, sum(middle) // len(middle))
    # The strobe flashes white every 0.12 s, and the picture show fades in from white after it; a loaded
    # machine's few frames may catch neither at full white, but the picture is far brighter than the title.
    assert whitest >= 230, f"no white frame among {len(frames)}: the middle row was at most {whitest}"


@xvfb.sanitizers("address")
def test_full_screen_at_640x480():
    full_screen_keeps_its_bars_black(640, 480)


@xvfb.sanitizers("address")
def test_full_screen_at_1920x1080_has_bars_beside():
    full_screen_keeps_its_bars_black(1920, 1080)


@xvfb.sanitizers("address")
def test_full_screen_at_1280x1024_has_bars_above_and_below():
    full_screen_keeps_its_bars_black(1280, 1024)


@xvfb.sanitizers("address")
def test_a_window_of_the_size_asked_for():
    with xvfb.Xvfb(1920, 1080) as x:
        proc = xvfb.start(PROGRAM, x, working_dir(), ["--window=800x600"])
        window = x.wait_for_window()
        assert geometry(x, window)[2:] == (800, 600), geometry(x, window)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_f11_and_alt_enter_leave_full_screen_for_a_window():
    """On a 1920x1080 screen the window outside full screen is 960x720, centred. (Going back to full screen
    is left to the window manager, which Xvfb has none of.)"""
    for key in ("F11", "alt+Return"):
        with xvfb.Xvfb(1920, 1080) as x:
            proc = xvfb.start(PROGRAM, x, working_dir())
            window = x.wait_for_window()
            time.sleep(0.5)
            x.key(key)
            deadline = time.monotonic() + 5
            while geometry(x, window) != (480, 180, 960, 720) and time.monotonic() < deadline:
                time.sleep(0.05)
            assert geometry(x, window) == (480, 180, 960, 720), f"{key}: {geometry(x, window)}"
            x.key("Escape")
            code, _, err = xvfb.finish(proc, timeout=10)
            assert code == 0, f"{key}: exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_help_lists_the_options_and_wrong_ones_are_refused():
    done = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, timeout=10)
    assert done.returncode == 0, done.stderr
    for option in ("--mode-switch", "--window[=WxH]", "--no-vsync", "Alt+Enter"):
        assert option in done.stdout, f"{option} not in:\n{done.stdout}"
    for args, reason in ((["--window=12"], "--window=WxH"), (["--fullscreen"], "unknown argument")):
        done = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=10)
        assert done.returncode == 2 and reason in done.stderr, f"{args}: {done.returncode} {done.stderr!r}"


@xvfb.sanitizers("address", "thread")
def test_signals_end_it_within_a_second_in_every_state():
    """SIGTERM with the missing-pack box open and during loading, SIGINT and SIGHUP during the demo, with the
    display switched too: each ends the program within a second, exit status 128 + the signal's number."""
    cases = [
        ("the missing-pack box", None, [], signal.SIGTERM),
        ("loading", demo_pack.cached(slow_pictures=True), [], signal.SIGTERM),
        ("the demo", faults.default_pack(), [], signal.SIGINT),
        ("the demo, display switched", faults.default_pack(), ["--mode-switch"], signal.SIGINT),
        ("the demo in a window", faults.default_pack(), ["--window"], signal.SIGHUP),
    ]
    for state, pack, args, number in cases:
        # During loading the signal must land before the first frame; on a loaded machine the test may send
        # it too late, after the loads, and tries again.
        for attempt in range(5 if state == "loading" else 1):
            shown = end_by_signal_in(state, pack, args, number)
            if state != "loading" or shown == 1:
                break
        else:
            raise AssertionError(f"{state}: frames were drawn before the signal in every try ({shown} shown)")


def end_by_signal_in(state, pack, args, number):
    """Starts the program with that pack (none: the missing-pack box), waits for the state, ends it by the
    signal and checks how it ended; returns how many pictures it had shown."""
    folder = tempfile.mkdtemp(prefix="afterglow-signal-")
    if pack:
        os.symlink(pack, os.path.join(folder, "data"))
    swaps = os.path.join(folder, "swaps.log")
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, folder, args, **xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=swaps))
        x.wait_for_window()
        if pack is None:
            while not x.windows_named("afterglow"):
                assert proc.poll() is None, f"{state}: ended with {proc.returncode} before its box"
                time.sleep(0.05)
        elif state == "loading":
            # The loading picture is the first picture shown; the large pictures load after it.
            while not os.path.exists(swaps):
                assert proc.poll() is None, f"{state}: ended with {proc.returncode}"
                time.sleep(0.01)
        else:
            time.sleep(1.5)
        code, err, took = xvfb.end_by_signal(proc, number)
    assert code == 128 + number, f"{state}: exit code {code}\n{err}"
    assert took is not None and took < 1, f"{state}: ended {took} s after the signal"
    assert f"ended by {signal.Signals(number).name}" in err, f"{state}: {err}"
    if not os.path.exists(swaps):
        return 0
    with open(swaps) as f:
        return len(f.read().splitlines())


@xvfb.sanitizers("address", "thread")
def test_screen_shows_the_demo_until_escape():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        x.wait_for_window()
        # The loading picture, then the demo, fill the whole screen; both are black only for moments.
        deadline = time.monotonic() + 20
        while True:
            width, height, rgb = x.screenshot()
            assert (width, height) == (640, 480), (width, height)
            if max(rgb) > 0:
                break
            assert time.monotonic() < deadline, "the screen stayed black"
            time.sleep(0.2)
        assert proc.poll() is None, f"ended with exit code {proc.returncode}"
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_without_a_display_it_says_so_and_exits_1():
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_AUDIODRIVER"] = "dummy"
    done = subprocess.run([PROGRAM], cwd=working_dir(), env=env, capture_output=True, text=True, timeout=30)
    assert done.returncode == 1, f"exit code {done.returncode}\n{done.stderr}"
    assert "afterglow: cannot open a display" in done.stderr, done.stderr


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
