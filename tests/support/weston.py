"""A Wayland desktop for whole-program tests: Debian's weston compositor, drawing its output into a window on
a private Xvfb server (its X11 backend), so that tests reach it with xdotool and screenshots as on X. Weston's
headless backend has no input seat, and SDL 2.26 crashes on a compositor without one."""

import os
import shutil
import subprocess
import tempfile
import time

import xvfb


class Weston:
    """Inside an xvfb.Xvfb: weston with one output of that size at the X screen's top-left corner."""

    def __init__(self, x, width=1280, height=720):
        self.x = x
        self.width, self.height = width, height
        self.proc = None
        self.runtime = None
        self.log = None

    def __enter__(self):
        if not shutil.which("weston"):
            raise AssertionError("weston is not installed: scripts/install-deps installs it")
        self.runtime = tempfile.mkdtemp(prefix="afterglow-wayland-")
        os.chmod(self.runtime, 0o700)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w+")
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=wayland-test", f"--width={self.width}",
             f"--height={self.height}", "--idle-time=0", "--no-config"],
            env=self.x.env(XDG_RUNTIME_DIR=self.runtime), stdout=self.log, stderr=subprocess.STDOUT)
        # Ready once its output's window shows on the X screen: the socket comes earlier than the output.
        deadline = time.monotonic() + 20 * xvfb.TIMEOUT_SCALE
        while not self.x.xdotool("search", "--onlyvisible", "--class", "Weston Compositor").stdout.split():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.log.seek(0)
                raise AssertionError(f"weston did not start ({self.proc.poll()}):\n{self.log.read()}")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        if self.proc:
            xvfb.stop(self.proc)
        if self.log:
            self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def env(self, **extra):
        """A client's environment: SDL on Wayland, with no X display to fall back on."""
        env = self.x.env(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="wayland-test", SDL_VIDEODRIVER="wayland",
                         **extra)
        env.pop("DISPLAY", None)
        return env

    def start(self, program, cwd, args=(), **env):
        return subprocess.Popen([program, *args], cwd=cwd, env=self.env(**env), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def screenshot(self):
        """The output alone, as (width, height, rgb bytes)."""
        width, _, rgb = self.x.screenshot()
        rows = [rgb[y * width * 3:(y * width + self.width) * 3] for y in range(self.height)]
        return self.width, self.height, b"".join(rows)
