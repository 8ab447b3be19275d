"""Start-up of afterglow on the build's default pack, from process start to the first frame it draws (the
second picture it shows: the first is the loading picture), under Xvfb with SDL's dummy audio driver; the
median of five runs, beside the sum of its unavoidable parts measured alone by bench/startup_parts."""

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
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")


def swaps(log):
    try:
        with open(log) as f:
            return f.read().count("\n")
    except OSError:
        return 0


def one_start(x):
    """Seconds from starting the program to its second buffer swap."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.abspath(os.path.join(BUILD, "data")), os.path.join(folder, "data"))
        log = os.path.join(folder, "swaps")
        started = time.monotonic()
        proc = subprocess.Popen([os.path.join(BUILD, "afterglow")], cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL,
                                env=x.env(LD_PRELOAD=SWAP_COUNTER, AFTERGLOW_SWAP_LOG=log))
        while swaps(log) < 2:
            if proc.poll() is not None or time.monotonic() - started > 60:
                proc.kill()
                raise SystemExit("afterglow ended or stalled before its first frame")
            time.sleep(0.001)
        took = time.monotonic() - started
        proc.kill()
        proc.wait()
        return took


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    before = load()
    with xvfb.Xvfb() as x:
        runs = [one_start(x) for _ in range(5)]
    start_up = statistics.median(runs) * 1000
    print(f"start-up to the first frame     {start_up:8.1f} ms (median of 5)")
    parts = subprocess.run([os.path.join(BUILD, "bench", "startup_parts"), os.path.join(BUILD, "data")],
                           capture_output=True, text=True, check=True)
    print(parts.stdout, end="")
    floor = float(re.search(r"sum of the unavoidable parts\s+([\d.]+) ms", parts.stdout).group(1))
    print(f"start-up against its floor      {start_up / floor:8.2f} x (load {before} before, {load()} after)")


if __name__ == "__main__":
    main()
