"""afterglow as a program: its window under Xvfb at several screen sizes, its options, keys and signals, and
its exit code."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import command_lines  # noqa: E402
import demo_pack  # noqa: E402
import faults  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "afterglow")
DATA = os.path.join(BUILD, "data")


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
        x.wait_for_focus(x.wait_for_window())
        x.key("Escape")
        code, out, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address", "thread")
def test_other_keys_are_ignored():
    folder = working_dir()
    swaps = os.path.join(folder, "swaps.log")
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, folder, **xvfb.preloaded(xvfb.SWAP_COUNTER, AFTERGLOW_SWAP_LOG=swaps,
                                                               AFTERGLOW_SWAP_HZ="60"))
        x.wait_for_focus(x.wait_for_window())
        for key in ("a", "space", "Return", "q", "F4"):
            x.key(key)
        # Every queued event is handled before a frame is drawn, so the second frame after the keys comes
        # after all of them.
        shown = xvfb.swaps(swaps)
        xvfb.wait_until(lambda: xvfb.swaps(swaps) >= shown + 2, "two frames after the ordinary keys", proc=proc)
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
                       timeout=xvfb.scaled(60), stdout=subprocess.DEVNULL)
        try:
            os.rename(work, cache)  # atomic: a test running beside this one sees all of it or none
        except OSError:
            shutil.rmtree(work)  # another test got there first
    return os.path.join(cache, "data")


def watch_screen(x, width, height, seen, timeout=30, rate=15):
    """Hands the screen's frames, grey (bytes, rows top down), to seen(frame) as they are captured, until it
    returns True; fails when the guard of timeout seconds, scaled, runs out first."""
    limit = xvfb.scaled(timeout)
    grab = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(rate), "-draw_mouse",
                             "0", "-i", x.display, "-t", str(limit), "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                            env=x.env(), stdout=subprocess.PIPE)
    try:
        while True:
            frame = grab.stdout.read(width * height)
            assert len(frame) == width * height, f"the screen never showed what was awaited in {limit:.0f} s"
            if seen(frame):
                return
    finally:
        grab.kill()
        grab.wait()


def full_screen_keeps_its_bars_black(width, height):
    """At that screen size: the window covers the screen, and from the title until the white strobe every
    pixel outside the picture stays black while the picture turns white."""
    folder = tempfile.mkdtemp(prefix="afterglow-screen-")
    os.symlink(strobe_pack(), os.path.join(folder, "data"))
    left, top, w, h = xvfb.picture_rect(width, height)
    frames, whitest = 0, 0

    def seen(frame):
        nonlocal frames, whitest
        for y in range(height):
            row = frame[y * width:(y + 1) * width]
            bars = row if not top <= y < top + h else row[:left] + row[left + w:]
            assert not bars.strip(b"\0"), f"frame {frames}: row {y} has a bar pixel of level {max(bars)}"
        middle = frame[(top + h // 2) * width + left:(top + h // 2) * width + left + w]
        whitest = max(whitest, sum(middle) // len(middle))
        frames += 1
        # The strobe flashes white every 0.12 s, and the picture show fades in from white after it; the
        # picture is far brighter then than the title.
        return whitest >= 230 and frames >= 20

    with xvfb.Xvfb(width, height) as x:
        proc = xvfb.start(PROGRAM, x, folder)
        window = x.wait_for_window()
        assert geometry(x, window) == (0, 0, width, height), geometry(x, window)
        x.close_message_box(proc, "afterglow")  # the first track is named as not playable
        x.xdotool("windowfocus", window)  # no window manager gives it back after the box
        # The strobe is due 4.2 s after loading, by the clock of the second track.
        watch_screen(x, width, height, seen)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
    assert code == 0, f"exit code {code}\n{err}"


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
        x.wait_for_focus(window)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_f11_and_alt_enter_leave_full_screen_for_a_window():
    """On a 1920x1080 screen the window outside full screen is 960x720, centred."""
    for key in ("F11", "alt+Return"):
        with xvfb.Xvfb(1920, 1080) as x:
            proc = xvfb.start(PROGRAM, x, working_dir())
            window = x.wait_for_window()
            x.wait_for_focus(window)
            x.key(key)
            xvfb.wait_until(lambda: geometry(x, window) == (480, 180, 960, 720),
                            f"{key}: the window at 960x720 in the middle (it is at {geometry(x, window)})", 5)
            x.key("Escape")
            code, _, err = xvfb.finish(proc, timeout=10)
            assert code == 0, f"{key}: exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_help_lists_the_options_and_wrong_ones_are_refused():
    done = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, timeout=xvfb.scaled(10))
    assert done.returncode == 0, done.stderr
    for option in ("--mode-switch", "--window[=WxH]", "--no-vsync", "Alt+Enter"):
        assert option in done.stdout, f"{option} not in:\n{done.stdout}"
    for args, reason in ((["--window=12"], "--window=WxH"), (["--fullscreen"], "unknown argument")):
        done = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=xvfb.scaled(10))
        assert done.returncode == 2 and reason in done.stderr, f"{args}: {done.returncode} {done.stderr!r}"


def test_the_program_and_the_game_refuse_wrong_lines_in_their_own_words():
    """Both programs on the command-line parser the tools share: each wrong line ends with exit status 2 and
    the program's own words, before any window; --help and --version print and end with 0."""
    for name, program in (("afterglow", PROGRAM), ("afterglow-game", os.path.join(BUILD, "game", "afterglow-game"))):
        hint = f"\n({name} --help lists the options)\n"
        size = f"{name}: --window=WxH takes a size such as 1280x960, from 160x120 to 16384x16384, not "
        command_lines.check_lines(program, [
            (["--help"], 0, f"usage: {name} [--data PACK | --installed-pack] [--window[=WxH] | --mode-switch]"),
            (["-h"], 0, "--installed-pack  play the installed pack, whatever the working directory holds"),
            (["--version"], 0, f"{name} 1."),
            (["--window=12"], 2, size + "'12'" + hint),
            (["--window", "--mode-switch"], 2, f"{name}: --window and --mode-switch do not go together" + hint),
            (["--fullscreen=1"], 2, f"{name}: unknown argument '--fullscreen=1'" + hint),
            (["data"], 2, f"{name}: unknown argument 'data'" + hint),
            (["--"], 2, f"{name}: unknown argument '--'" + hint),
            (["--data"], 2, f"{name}: a pack must follow '--data' (see {name} --help)\n"),
            (["--data="], 2, f"{name}: a pack must follow '--data=' (see {name} --help)\n"),
            (["--installed-pack", "--data", "x"], 2,
             f"{name}: --data and --installed-pack each name the pack; give one (see {name} --help)\n"),
        ])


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
        end_by_signal_in(state, pack, args, number)


def end_by_signal_in(state, pack, args, number):
    """Starts the program with that pack (none: the missing-pack box), waits for the state, ends it by the
    signal and checks how it ended. Loading, its loads are held until it has ended, so the signal cannot
    come after them."""
    folder = tempfile.mkdtemp(prefix="afterglow-signal-")
    if pack:
        os.symlink(pack, os.path.join(folder, "data"))
    swaps = os.path.join(folder, "swaps.log")
    libraries, env = [xvfb.SWAP_COUNTER], {"AFTERGLOW_SWAP_LOG": swaps}
    if state == "loading":
        libraries.append(xvfb.LOAD_HOLD)
        env["AFTERGLOW_HOLD_LOADS"] = os.path.join(folder, "never")
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, folder, args, **xvfb.preloaded(*libraries, **env))
        x.wait_for_window()
        if pack is None:
            xvfb.wait_until(lambda: x.windows_named("afterglow"), f"{state}: its box", proc=proc)
        else:
            # The loading picture is the first picture shown, the demo's frames come once the loads are done.
            shown = 1 if state == "loading" else 2
            xvfb.wait_until(lambda: xvfb.swaps(swaps) >= shown, f"{state}: {shown} pictures shown", proc=proc)
        code, err, took = xvfb.end_by_signal(proc, number)
    assert code == 128 + number, f"{state}: exit code {code}\n{err}"
    # A second is what a user is promised; a sanitizer build or a loaded machine gets its factor on it.
    assert took is not None and took < xvfb.scaled(1), f"{state}: ended {took} s after the signal"
    assert f"ended by {signal.Signals(number).name}" in err, f"{state}: {err}"
    if state == "loading":
        assert xvfb.swaps(swaps) == 1, f"{state}: {xvfb.swaps(swaps) - 1} frames drawn"


def test_a_signal_during_a_slow_frame_leaves_the_mode_to_the_main_thread():
    """SIGINT while a frame of the switched display takes three seconds, as one can on a loaded machine: the
    main thread gives the desktop its mode back once its frame is done, and no other thread calls into the
    window system beside it (two threads in Xlib at once can hang the program)."""
    folder = tempfile.mkdtemp(prefix="afterglow-signal-")
    os.symlink(faults.default_pack(), os.path.join(folder, "data"))
    swaps, changes = (os.path.join(folder, name) for name in ("swaps.log", "fullscreen.log"))
    env = {"AFTERGLOW_SWAP_LOG": swaps, "AFTERGLOW_FULLSCREEN_LOG": changes, "AFTERGLOW_SWAP_HOLD": "3:3000"}
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, folder, ["--mode-switch"], **xvfb.preloaded(xvfb.SWAP_COUNTER, **env))
        x.wait_for_window()
        xvfb.wait_until(lambda: xvfb.swaps(swaps) >= 3, "the slow frame", proc=proc)
        code, err, _ = xvfb.end_by_signal(proc, signal.SIGINT, timeout=10)
    assert code == 128 + signal.SIGINT, f"exit code {code}\n{err}"
    assert "ended by SIGINT" in err, err
    with open(changes) as f:
        assert f.read().splitlines() == ["1 main", "0 main"], "the mode's changes and their threads"


@xvfb.sanitizers("address", "thread")
def test_screen_shows_the_demo_until_escape():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        x.wait_for_focus(x.wait_for_window())

        # The loading picture, then the demo, fill the whole screen; both are black only for moments.
        def lit():
            width, height, rgb = x.screenshot()
            assert (width, height) == (640, 480), (width, height)
            return max(rgb) > 0

        xvfb.wait_until(lit, "a screen that is not black", 20, proc=proc, interval=0.2)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


@xvfb.sanitizers("address")
def test_without_a_display_it_says_so_naming_the_one_it_tried_and_exits_1():
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_AUDIODRIVER"] = "dummy"
    # No display at all, and one named that is not there (a socket path no server listens on).
    for display, named in ((None, "DISPLAY is not set, WAYLAND_DISPLAY is not set"),
                           ("/nonexistent/afterglow-x11:0", "DISPLAY is '/nonexistent/afterglow-x11:0'")):
        run_env = env if display is None else dict(env, DISPLAY=display)
        done = subprocess.run([PROGRAM], cwd=working_dir(), env=run_env, capture_output=True, text=True,
                              timeout=xvfb.scaled(30))
        assert done.returncode == 1, f"{display}: exit code {done.returncode}\n{done.stderr}"
        assert "afterglow: cannot open a display" in done.stderr and named in done.stderr, done.stderr


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
