"""Start-up of afterglow on the build's default pack, from process start to the first frame it draws (the
second picture it shows: the first is the loading picture), under Xvfb with SDL's dummy audio driver; the
median of five runs, step by step, beside the sum of its unavoidable parts measured alone by
bench/startup_parts. The steps are told by bench/startup_moments.c, preloaded into the program; the start-up's
loads run ahead on threads of their own through all of them.

Then the same on a display with a window manager (openbox), as on a desktop: on a bare X server SDL waits
100 ms for a window manager to answer its request for full screen, and gives up."""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
import xvfb  # noqa: E402

BUILD = os.path.abspath(os.environ.get("AFTERGLOW_BUILD",
                                       os.path.join(os.path.dirname(__file__), "..", "build")))
MOMENTS = os.path.join(BUILD, "lib", "libag_startup_moments.so")

# Each step ends at the first moment of its name; the swaps are counted.
STEPS = [
    ("loaded", "loading the program and its libraries"),
    ("window-system", "connecting to the window system"),
    ("window", "making the window"),
    ("context", "making its GL context"),
    ("swap 1", "showing the loading picture"),
    ("swap 2", "the rest of the loads, the sound device and the first frame"),
]


def moments(log):
    """{moment: seconds}, the first of each name, the swaps as 'swap 1', 'swap 2', ..."""
    found = {}
    try:
        with open(log) as f:
            lines = f.read().splitlines()
    except OSError:
        return found
    swaps = 0
    for line in lines:
        parts = line.split()
        if len(parts) != 2:
            continue  # a line still being written
        name, seconds = parts[0], float(parts[1])
        if name == "swap":
            swaps += 1
            name = f"swap {swaps}"
        found.setdefault(name, seconds)
    return found


def one_start(x):
    """Seconds from starting the program to the end of each step."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.abspath(os.path.join(BUILD, "data")), os.path.join(folder, "data"))
        log = os.path.join(folder, "moments")
        started = time.monotonic()
        proc = subprocess.Popen([os.path.join(BUILD, "afterglow")], cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL,
                                env=x.env(LD_PRELOAD=MOMENTS, AFTERGLOW_MOMENTS_LOG=log))
        while "swap 2" not in moments(log):
            if proc.poll() is not None or time.monotonic() - started > 60:
                proc.kill()
                raise SystemExit("afterglow ended or stalled before its first frame")
            time.sleep(0.001)
        proc.kill()
        proc.wait()
        seen = moments(log)
        return {name: seen[name] - started for name, _ in STEPS if name in seen}


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def window_manager(x):
    """Starts openbox on the display and waits until it has taken the screen."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=x.env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while "window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=x.env(),
                                            capture_output=True, text=True).stdout:
        if wm.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("openbox did not start")
        time.sleep(0.05)
    return wm


def report(title, runs):
    """Prints the median start-up and its steps; returns the start-up in milliseconds."""
    start_up = statistics.median(run["swap 2"] for run in runs) * 1000
    print(f"{title:<32}{start_up:8.1f} ms (median of 5), step by step (medians):")
    previous = [0.0] * len(runs)
    for name, what in STEPS:
        if not all(name in run for run in runs):
            continue
        step = statistics.median(run[name] - p for run, p in zip(runs, previous)) * 1000
        previous = [run[name] for run in runs]
        print(f"  {what:<62} {step:6.1f} ms")
    return start_up


def main():
    before = load()
    with xvfb.Xvfb() as x:
        runs = [one_start(x) for _ in range(5)]
    with xvfb.Xvfb() as x:
        wm = window_manager(x)
        try:
            managed = [one_start(x) for _ in range(5)]
        finally:
            wm.terminate()
            wm.wait()
    start_up = report("start-up to the first frame", runs)
    on_desktop = report("the same with a window manager", managed)
    parts = subprocess.run([os.path.join(BUILD, "bench", "startup_parts"), os.path.join(BUILD, "data")],
                           capture_output=True, text=True, check=True)
    print(parts.stdout, end="")
    floor = float(re.search(r"sum of the unavoidable parts\s+([\d.]+) ms", parts.stdout).group(1))
    print(f"start-up against its floor      {start_up / floor:8.2f} x (load {before} before, {load()} after)")
    print(f"with a window manager           {on_desktop / floor:8.2f} x")


if __name__ == "__main__":
    main()
