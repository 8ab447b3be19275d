"""afterglow as a program: its window under Xvfb, its keys and its exit code."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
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


def test_escape_quits_with_exit_code_0():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        x.wait_for_window()
        time.sleep(0.5)  # the focus event follows the map when no window manager runs
        x.key("Escape")
        code, out, err = xvfb.finish(proc, timeout=10)
        assert code == 0, f"exit code {code}\n{err}"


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


def test_window_is_640_by_480_at_the_origin():
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, working_dir())
        window = x.wait_for_window()
        geometry = x.xdotool("getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        assert (values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]) == ("0", "0", "640", "480"), geometry
        x.key("Escape")
        xvfb.finish(proc, timeout=10)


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


def test_without_a_display_it_says_so_and_exits_1():
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_AUDIODRIVER"] = "dummy"
    done = subprocess.run([PROGRAM], cwd=working_dir(), env=env, capture_output=True, text=True, timeout=30)
    assert done.returncode == 1, f"exit code {done.returncode}\n{done.stderr}"
    assert "afterglow: cannot open a display" in done.stderr, done.stderr


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
