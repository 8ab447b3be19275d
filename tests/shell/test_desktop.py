"""afterglow's window as on a desktop, under Xvfb with and without a window manager (openbox): it opens within
the desktop at any size asked for, is at least half the desktop's height by default, comes back where it was
after full screen, and where no compositor keeps its pixels an uncovered window shows its picture again."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "game"))
import xvfb  # noqa: E402
from game_pack import BACKDROP, STAND_IN, game_folder, start_game, swaps, wait_for  # noqa: E402


class WindowManager:
    """openbox on the display, until the block ends; ready once it has taken the screen."""

    def __init__(self, x):
        self.x = x
        self.proc = None

    def __enter__(self):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=self.x.env(), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15 * xvfb.TIMEOUT_SCALE
        while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK"):
            assert self.proc.poll() is None and time.monotonic() < deadline, "openbox did not start"
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        xvfb.stop(self.proc)

    def xprop(self, *args):
        return subprocess.run(["xprop", *args], env=self.x.env(), capture_output=True, text=True, timeout=10).stdout


class GoneManager(WindowManager):
    """openbox started and ended again: the root window still names its check window, which has gone."""

    def __enter__(self):
        super().__enter__()
        xvfb.stop(self.proc)
        assert "window id" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK"), "openbox took its name with it"
        return self


class RootRequests:
    """What clients ask of the root window from the start of the block, as a window manager hears it: xev on
    the root's substructure, ready once it has seen a property of the root change."""

    def __init__(self, x):
        self.x = x
        self.proc = None
        self.path = None

    def __enter__(self):
        handle, self.path = tempfile.mkstemp(prefix="root-requests-")
        with os.fdopen(handle, "w") as out:
            self.proc = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event", "property"],
                                         env=self.x.env(), stdout=out, stderr=subprocess.DEVNULL)
        xvfb.wait_until(self.heard_mark, "xev listening on the root window", proc=self.proc)
        return self

    def heard_mark(self):
        """Changes a property of the root window, which xev reports once it listens."""
        subprocess.run(["xprop", "-root", "-f", "AFTERGLOW_TEST_MARK", "8s", "-set", "AFTERGLOW_TEST_MARK", "1"],
                       env=self.x.env(), check=True, timeout=xvfb.scaled(10))
        return "AFTERGLOW_TEST_MARK" in self.text()

    def __exit__(self, *exc):
        xvfb.stop(self.proc)
        os.unlink(self.path)

    def text(self):
        with open(self.path) as f:
            return f.read()

    def full_screen_requests(self):
        return self.text().count("(_NET_WM_STATE)")


def place(x, window):
    """The window's own area on the screen as (x, y, width, height), read with xwininfo: xdotool counts a
    window manager's frame in twice."""
    out = subprocess.run(["xwininfo", "-id", window], env=x.env(), capture_output=True, text=True,
                         timeout=10).stdout
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


def frame_extents(x, window):
    """The window manager's frame around the window as (left, right, top, bottom); zeros without one."""
    out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=x.env(), capture_output=True,
                         text=True, timeout=10).stdout
    found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
    return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)


def wait_for_place(x, window, proc, wanted, what):
    """Waits until wanted(place) holds; the window manager and SDL answer one another in turn."""
    wait_for(what, lambda: wanted(place(x, window)), proc, timeout=10)
    return place(x, window)


def within_screen(x, window, screen):
    """Whether the window with its frame lies wholly on the screen."""
    left, top, width, height = place(x, window)
    frame_left, frame_right, frame_top, frame_bottom = frame_extents(x, window)
    return (left - frame_left >= 0 and top - frame_top >= 0 and left + width + frame_right <= screen[0] and
            top + height + frame_bottom <= screen[1])


def run_game(screen, args, manager, check, env=None, requests=None):
    """Runs the game with the stand-in sound library on a screen of that size, under manager(x) where one
    is given (WindowManager: openbox), calls check(x, window, proc, folder) once the game draws, then ends it
    with Escape. requests, where given, is a list that gets the RootRequests heard from the start."""
    folder = game_folder(STAND_IN)
    try:
        with xvfb.Xvfb(*screen) as x:
            with manager(x) if manager else contextlib.nullcontext(), RootRequests(x) as heard:
                proc = start_game(x, folder, *args, **(env or {}))
                window = x.wait_for_window()
                wait_for("frames", lambda: swaps(folder) > 2, proc)
                check(x, window, proc, folder)
                if requests is not None:
                    requests.append(heard.full_screen_requests())
                x.xdotool("windowfocus", "--sync", window)
                x.key("Escape")
                code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"
        return err
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@xvfb.sanitizers("address")
def test_a_window_larger_than_the_desktop_opens_on_it_in_its_own_proportions():
    """--window=2400x1800 on a 1920x1080 desktop: 1440x1080 without a window manager, at the top of the
    screen; with one, smaller still, so that its frame fits too."""
    screen = (1920, 1080)
    for manager in (None, WindowManager):
        def check(x, window, proc, folder):
            wait_for("the window within the screen", lambda: within_screen(x, window, screen), proc, timeout=10)
            left, top, width, height = place(x, window)
            assert abs(width * 3 - height * 4) <= 4, f"{width}x{height} is not 4:3"
            if not manager:
                assert (left, top, width, height) == (240, 0, 1440, 1080), place(x, window)

        err = run_game(screen, ["--window=2400x1800"], manager, check)
        assert "a 2400x1800 window does not fit the desktop's 1920x1080; it opens at 1440x1080" in err, err


def test_the_default_window_on_a_1080p_desktop_is_more_than_half_its_height():
    def check(x, window, proc, folder):
        assert place(x, window) == (480, 180, 960, 720), place(x, window)

    run_game((1920, 1080), ["--window"], None, check)


def test_leaving_full_screen_puts_the_window_back_where_it_was():
    """With openbox: a window moved by the user goes full screen with F11 and comes back with F11 at the
    place and size it had, not centred."""
    screen = (1920, 1080)

    def check(x, window, proc, folder):
        first = place(x, window)
        x.xdotool("windowmove", "--sync", window, "100", "60")
        before = wait_for_place(x, window, proc, lambda p: p[:2] != first[:2], "the window moved")
        assert before[2:] == (960, 720), before
        for wanted in (lambda p: p == (0, 0, *screen), lambda p: p == before):
            x.xdotool("windowfocus", "--sync", window)
            x.key("F11")
            wait_for_place(x, window, proc, wanted, "the window full screen, then back where it was")

    run_game(screen, ["--window"], WindowManager, check)


def full_screen_shown(x, window, screen):
    """Whether the screen shows the game full screen: its backdrop in the picture, the bars beside it black."""
    width, height, rgb = x.screenshot()
    assert (width, height) == screen, (width, height)
    left, top, w, h = xvfb.picture_rect(*screen)

    def pixel(px, py):
        at = (py * width + px) * 3
        return tuple(rgb[at:at + 3])

    backdrop = pixel(*xvfb.screen_point(*screen, 40, 240))
    bars = {pixel(px, py) for px in (0, left - 1, left + w, width - 1) for py in (0, height // 2, height - 1)}
    return all(abs(a - b) < 12 for a, b in zip(backdrop, BACKDROP)) and bars == {(0, 0, 0)}


@xvfb.sanitizers("address")
def test_full_screen_with_and_without_a_window_manager():
    """Full screen covers the screen, with the picture in the middle between black bars, and has the focus:
    with openbox, which is asked for it, and where no window manager runs, or one ran and has gone, where
    no one is asked, as no one would answer. There F11 gives a window and F11 again the full screen."""
    screen = (800, 480)
    cases = [  # (display, manager, asked for full screen)
        ("no window manager", None, False),
        ("openbox", WindowManager, True),
        ("a window manager that has gone", GoneManager, False),
    ]
    for what, manager, asked in cases:
        def check(x, window, proc, folder):
            wait_for_place(x, window, proc, lambda p: p == (0, 0, *screen), f"{what}: the window full screen")
            x.wait_for_focus(window)
            wait_for(f"{what}: the picture between black bars", lambda: full_screen_shown(x, window, screen), proc)
            if manager is WindowManager:
                state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=x.env(), capture_output=True,
                                       text=True, timeout=xvfb.scaled(10)).stdout
                assert "_NET_WM_STATE_FULLSCREEN" in state, f"{what}: {state}"
                return
            for wanted in ((80, 0, 640, 480), (0, 0, *screen)):
                x.key("F11")
                wait_for_place(x, window, proc, lambda p: p == wanted, f"{what}: F11 to {wanted}")

        requests = []
        run_game(screen, [], manager, check, requests=requests)
        assert (requests[0] > 0) == asked, f"{what}: {requests[0]} requests for full screen"


@xvfb.sanitizers("address")
def test_an_uncovered_window_shows_its_last_picture_again():
    """Without a window manager there is no compositor: a window covered while the game is not active (the
    other window has the focus) loses its pixels. Once uncovered it shows the game's last picture again,
    drawn once, not the other window's pixels; the game itself stays paused."""
    def backdrop_shown(x, window):
        left, top, width, height = place(x, window)
        screen_width, _, rgb = x.screenshot()
        px, py = xvfb.screen_point(width, height, 40, 240)
        pixel = ((top + py) * screen_width + left + px) * 3
        return all(abs(a - b) < 12 for a, b in zip(rgb[pixel:pixel + 3], BACKDROP))

    def check(x, window, proc, folder):
        assert backdrop_shown(x, window), "the game's backdrop is not on the screen"
        left, top, width, height = place(x, window)
        # The pointer off the window, so that the focus does not come back to it with the pointer.
        x.xdotool("mousemove", "5", "5")
        cover = subprocess.Popen(["xlogo", "-geometry", f"{width}x{height}+{left}+{top}"], env=x.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            other = x.wait_for_window("xlogo")
            x.xdotool("windowfocus", "--sync", other)
            # Once the focus has gone the game draws no more frames.
            settled = []

            def stopped():
                settled.append(swaps(folder))
                return len(settled) > 5 and len(set(settled[-5:])) == 1

            wait_for("the game to stop drawing", stopped, proc)
            wait_for("the cover", lambda: not backdrop_shown(x, window), proc)
            shown = swaps(folder)
        finally:
            xvfb.stop(cover)
        wait_for("the picture again", lambda: backdrop_shown(x, window), proc)
        assert swaps(folder) - shown <= 2, f"{swaps(folder) - shown} pictures shown while inactive"

    run_game((1280, 720), ["--window=640x480"], None, check)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
