"""afterglow-render --video of the whole demo, each capture beside its floor from the same run: the least
wall time any schedule could take on these cores, the capture's processor time (drawing and encoding)
spread over all of them. Also beside real time (the length of the video it makes) and with its memory:
the peak of the summed proportional set size (Pss) of every process of the capture, the renderer's and
the encoders', sampled as it runs. At 640x480 and 30 frames a second, at 1440x1080 and 60, at 3840x2160
and 30, with the encoder's default preset (veryfast) and with fast; the machine's load average before and
after each (the capture shares the cores with whatever else runs).

  python3 bench/capture.py [--timeline] [SIZE@FPS[/PRESET] ...] [-- RENDER OPTIONS]

for instance `bench/capture.py 1440x1080@60 -- --memory 512M`; --timeline prints, second by second, how
many cores the capture's processes kept busy, drawing and encoding."""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(os.environ.get("AFTERGLOW_BUILD",
                                       os.path.join(os.path.dirname(__file__), "..", "build")))
RENDER = os.environ.get("AFTERGLOW_RENDER", os.path.join(BUILD, "afterglow-render"))
DEFAULT = ["640x480@30", "1440x1080@60", "3840x2160@30", "640x480@30/fast", "1440x1080@60/fast"]
TICKS = os.sysconf("SC_CLK_TCK")


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def descendants(pid):
    """pid and every process below it."""
    found, queue = [], [pid]
    while queue:
        p = queue.pop()
        found.append(p)
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    queue.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def sample(pid):
    """(comm, Pss bytes, processor seconds) of a process, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        with open(f"/proc/{pid}/smaps_rollup") as f:
            rollup = f.read()
    except OSError:
        return None
    comm = stat[stat.index("(") + 1:stat.rindex(")")]
    fields = stat[stat.rindex(")") + 2:].split()
    pss = re.search(r"^Pss:\s+(\d+) kB", rollup, re.M)
    return comm, int(pss.group(1)) * 1024 if pss else 0, (int(fields[11]) + int(fields[12])) / TICKS


class Sampler(threading.Thread):
    """The peak of the summed Pss of a process tree, split into the encoders' (ffmpeg) and the rest, and
    the last processor time seen of each process, while the tree runs."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.done = pid, threading.Event()
        self.peak, self.peak_parts = 0, (0, 0)
        self.cpu = {}  # pid: (comm, seconds)
        self.started = time.monotonic()
        self.moments = []  # (seconds since the start, processor seconds, of them the encoders')

    def run(self):
        while not self.done.is_set():
            renderer = encoders = 0
            for p in descendants(self.pid):
                seen = sample(p)
                if seen is None:
                    continue
                comm, pss, seconds = seen
                self.cpu[p] = (comm, seconds)
                if comm == "ffmpeg":
                    encoders += pss
                else:
                    renderer += pss
            if renderer + encoders > self.peak:
                self.peak, self.peak_parts = renderer + encoders, (renderer, encoders)
            self.moments.append((time.monotonic() - self.started, sum(s for _, s in self.cpu.values()),
                                 self.encoding_seconds()))
            self.done.wait(0.25)

    def timeline(self):
        """Cores busy in each second: all the capture's processes, and the encoders among them."""
        lines, last = [], (0, 0, 0)
        for moment in self.moments:
            if moment[0] - last[0] >= 1:
                span = moment[0] - last[0]
                lines.append(f"  {moment[0]:6.1f} s: {(moment[1] - last[1]) / span:5.1f} cores busy, encoding "
                             f"{(moment[2] - last[2]) / span:5.1f}")
                last = moment
        return "\n".join(lines)

    def encoding_seconds(self):
        return sum(seconds for comm, seconds in self.cpu.values() if comm == "ffmpeg")


def mib(n):
    return f"{n / 1048576:,.0f} MiB"


def capture(size, fps, preset, folder, extra, timeline=False):
    video = os.path.join(folder, f"demo-{size}-{fps}.mp4")
    cores = len(os.sched_getaffinity(0))
    before = load()
    started = time.monotonic()
    proc = subprocess.Popen([RENDER, "--data", os.path.join(BUILD, "data"), "--size", size, "--fps", str(fps),
                             "--preset", preset, "--video", video, *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sampler = Sampler(proc.pid)
    sampler.start()
    out, err = proc.communicate()
    took = time.monotonic() - started
    sampler.done.set()
    sampler.join()
    if proc.returncode != 0:
        print(f"{size} at {fps} fps, {preset}: afterglow-render failed:\n{err}")
        return
    if os.path.exists(video):
        os.remove(video)
    frames = int(re.search(r": (\d+) frames, ", out).group(1))
    length = frames / fps
    cpu = CHILD_CPU.take()
    encoding = min(sampler.encoding_seconds(), cpu)
    floor = cpu / cores
    print(f"{size} at {fps} fps, {preset}: {frames} frames ({length:.1f} s of video) in {took:.1f} s, "
          f"{length / took:.2f}x real time, {took / floor:.2f}x its floor of {floor:.1f} s "
          f"({cpu:.0f} s of processor time on {cores} cores: encoding {encoding:.0f} s, drawing and the rest "
          f"{cpu - encoding:.0f} s); peak Pss {mib(sampler.peak)} (renderer {mib(sampler.peak_parts[0])}, "
          f"encoders {mib(sampler.peak_parts[1])}); load {before} before, {load()} after")
    if timeline:
        print(sampler.timeline())
    sys.stdout.flush()


class ChildCpu:
    """Processor time of the children reaped since the last take: a capture's own processes, each counted
    once its parent has waited for it."""

    def __init__(self):
        self.last = self.now()

    @staticmethod
    def now():
        usage = os.times()
        return usage.children_user + usage.children_system

    def take(self):
        now = self.now()
        spent, self.last = now - self.last, now
        return spent


CHILD_CPU = ChildCpu()


def main():
    args = sys.argv[1:]
    if args and args[0] in ("-h", "--help"):
        print(__doc__)
        return
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    timeline = "--timeline" in args
    args = [a for a in args if a != "--timeline"]
    with tempfile.TemporaryDirectory() as folder:
        for what in args or DEFAULT:
            form, _, preset = what.partition("/")
            size, _, fps = form.partition("@")
            CHILD_CPU.take()
            capture(size, int(fps or 30), preset or "veryfast", folder, extra, timeline)


if __name__ == "__main__":
    main()
