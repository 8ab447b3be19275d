"""Start-up of afterglow on the build's default pack, from process start to the first frame it draws (the
second picture it shows: the first is the loading picture), under Xvfb with SDL's dummy audio driver, on a
bare X server and on one with a window manager (openbox), as on a desktop: the median of five runs and
their range, step by step. Beside it, its floor, the longer of

- the window's path: bench/startup_window makes the same full-screen window and GL context through the
  program's own window layer on the same display and shows it once; its runs alternate with the
  program's, so that a burst of other work on the machine meets both alike;
- the loads: reading the pack and its entries, decoding the pictures and building their textures with
  their mipmap levels, each timed alone by bench/startup_parts and spread over the threads the start-up
  spreads them over, after the loading of the program and its libraries, which they cannot begin before.

The steps are told by bench/startup_moments.c, preloaded into both programs."""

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
RUNS = 5

# Each step ends at the first moment of its name; the swaps are counted. The window alone has no second.
STEPS = [
    ("loaded", "loading the program and its libraries"),
    ("window-system", "connecting to the window system"),
    ("window", "making the window"),
    ("context", "making its GL context"),
    ("swap 1", "showing the loading picture (the window alone: its picture)"),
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


def one_start(x, command, last):
    """Seconds from starting the command to the end of each step, up to the moment named last."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.abspath(os.path.join(BUILD, "data")), os.path.join(folder, "data"))
        log = os.path.join(folder, "moments")
        started = time.monotonic()
        proc = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=x.env(LD_PRELOAD=MOMENTS, AFTERGLOW_MOMENTS_LOG=log))
        while last not in moments(log):
            if proc.poll() is not None or time.monotonic() - started > 60:
                proc.kill()
                raise SystemExit(f"{os.path.basename(command[0])} ended or stalled before its moment '{last}'")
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


def side_by_side(managed):
    """Runs of the program and of the window alone, alternating, on a fresh display."""
    window = [os.path.join(BUILD, "bench", "startup_window")]
    programs, windows = [], []
    with xvfb.Xvfb() as x:
        wm = window_manager(x) if managed else None
        try:
            for _ in range(RUNS):
                programs.append(one_start(x, [os.path.join(BUILD, "afterglow")], "swap 2"))
                windows.append(one_start(x, window, "swap 1"))
        finally:
            if wm:
                wm.terminate()
                wm.wait()
    return programs, windows


def steps(runs):
    """{moment: median milliseconds of the step that ends there}, for the moments every run has."""
    found, previous = {}, [0.0] * len(runs)
    for name, _ in STEPS:
        if all(name in run for run in runs):
            found[name] = statistics.median(run[name] - p for run, p in zip(runs, previous)) * 1000
            previous = [run[name] for run in runs]
    return found


def milliseconds(runs, moment):
    values = sorted(run[moment] * 1000 for run in runs)
    return statistics.median(values), values[0], values[-1]


def report(title, programs, windows, loads):
    """Prints the program's start-up beside its floor; returns the start-up against the floor (median, least,
    most)."""
    print(f"{title:<66} {'afterglow':>10} {'the window alone':>17}")
    ours, alone = steps(programs), steps(windows)
    for name, what in STEPS:
        mine = f"{ours[name]:7.1f} ms" if name in ours else ""
        its = f"{alone[name]:7.1f} ms" if name in alone else ""
        print(f"  {what:<64} {mine:>10} {its:>17}")
    start_up, least, most = milliseconds(programs, "swap 2")
    window, window_least, window_most = milliseconds(windows, "swap 1")
    print(f"  {'to the first picture of its own (median of %d, least to most)' % RUNS:<64} {start_up:7.1f} ms"
          f" ({least:.0f}-{most:.0f}) {window:7.1f} ms ({window_least:.0f}-{window_most:.0f})")
    spread = alone["loaded"] + loads
    floor = max(window, spread)
    print(f"  {'the loads spread, after the window alone loaded its libraries':<64} {spread:7.1f} ms")
    print(f"  {'floor: the longer of the window alone and the loads spread':<64} {floor:7.1f} ms")
    ratio = (start_up / floor, least / floor, most / floor)
    print(f"  {'afterglow against its floor':<64} {ratio[0]:7.2f} x ({ratio[1]:.2f}-{ratio[2]:.2f})")
    return ratio


def main():
    before = load()
    bare = side_by_side(managed=False)
    managed = side_by_side(managed=True)
    parts = subprocess.run([os.path.join(BUILD, "bench", "startup_parts"), os.path.join(BUILD, "data")],
                           capture_output=True, text=True, check=True)
    loads = float(re.search(r"spread over \d+ threads .*?([\d.]+) ms", parts.stdout).group(1))
    print("the start-up's loads alone, each the best of five:")
    print(parts.stdout, end="")
    report("on a bare X server", *bare, loads)
    report("with a window manager (openbox)", *managed, loads)
    print(f"(load {before} before, {load()} after)")


if __name__ == "__main__":
    main()
