"""afterglow-render --video of the whole demo, beside real time: the wall time of each capture against the
length of the video it makes, at 640x480 and 30 frames a second and at 1440x1080 and 60, with the encoder's
default preset (veryfast) and with fast, and the machine's load average before and after each (the capture
shares the cores with whatever else runs)."""

import os
import re
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(os.environ.get("AFTERGLOW_BUILD",
                                       os.path.join(os.path.dirname(__file__), "..", "build")))


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def capture(size, fps, folder, preset="veryfast"):
    video = os.path.join(folder, f"demo-{size}-{fps}.mp4")
    before = load()
    started = time.monotonic()
    done = subprocess.run([os.path.join(BUILD, "afterglow-render"), "--data", os.path.join(BUILD, "data"),
                           "--size", size, "--fps", str(fps), "--preset", preset, "--video", video],
                          capture_output=True, text=True)
    took = time.monotonic() - started
    if done.returncode != 0:
        raise SystemExit(f"afterglow-render failed:\n{done.stderr}")
    frames = int(re.search(r": (\d+) frames, ", done.stdout).group(1))
    length = frames / fps
    print(f"{size} at {fps} fps, {preset}: {frames} frames ({length:.1f} s of video) in {took:.1f} s, "
          f"{frames / took:.0f} frames/s, {length / took:.2f}x real time (load {before} before, {load()} after)")
    os.remove(video)


def main():
    with tempfile.TemporaryDirectory() as folder:
        for preset in ("veryfast", "fast"):
            for size, fps in (("640x480", 30), ("1440x1080", 60)):
                capture(size, fps, folder, preset)


if __name__ == "__main__":
    main()
