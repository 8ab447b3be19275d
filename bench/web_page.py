"""The web page beside the native program, in one run: each scene's time to draw a frame in headless
Chromium (SwiftShader's WebGL 2, the page's benchmark mode drawing frames back to back, each waited for by
reading a pixel back) beside the same scene drawn natively on llvmpipe at 640x480 (bench/scene_bench, the
same clock values, each frame finished), and between them the native program drawing through the page's GL
1.1 layer on Mesa's OpenGL ES 3 (bench/scene_bench_gles): what the layer costs, apart from the browser. Then
the page's download size, gzipped, beside the pack's. The goals: at most twice the native time in every
scene, and at most 1.5 MB gzipped for the page without the pack. Needs scripts/web's page and its browser
driver.

The three are measured in turns, --rounds times, and each figure is the median of its rounds, so that a
machine whose load changes meanwhile weighs on all three alike. --cores 0,1 runs all of it on those cores
only, as a CI machine of two cores would."""

import argparse
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
import test_page  # noqa: E402

BUILD = os.path.abspath(os.environ.get("AFTERGLOW_BUILD", os.path.join(SOURCE, "build")))
# The native benchmark's cases in the order of the page's scenes.
NATIVE_CASES = ["emptyFrame", "partOneScene/450", "partOneScene/1500", "partOneScene/2600", "partTwoShow/100",
                "partTwoShow/1500", "partTwoShow/3100"]


def native_times(program):
    done = subprocess.run([os.path.join(BUILD, "bench", program), "--benchmark_format=json",
                           "--benchmark_filter=emptyFrame|partOneScene|partTwoShow"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{program} failed:\n{done.stderr}")
    found = {b["name"].split("/real_time")[0]: b["real_time"] for b in json.loads(done.stdout)["benchmarks"]}
    return [found[case] for case in NATIVE_CASES]


def page_times():
    with tempfile.TemporaryDirectory() as out:
        seen = test_page.browse("benchmark", out=out)
    return [scene["ms"] for scene in seen["scenes"]], [scene["scene"] for scene in seen["scenes"]], seen["renderer"]


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3, help="turns of the three measurements (default 3)")
    parser.add_argument("--cores", help="run everything on these cores only, such as 0,1")
    options = parser.parse_args()
    if options.cores:
        os.sched_setaffinity(0, {int(core) for core in options.cores.split(",")})
    rounds = {"native": [], "layer": [], "page": []}
    for turn in range(options.rounds):
        print(f"round {turn + 1} of {options.rounds}", file=sys.stderr, flush=True)
        rounds["native"].append(native_times("scene_bench"))
        rounds["layer"].append(native_times("scene_bench_gles"))
        times, scenes, renderer = page_times()
        rounds["page"].append(times)
    median = {kind: [statistics.median(column) for column in zip(*runs)] for kind, runs in rounds.items()}
    cores = options.cores or f"all {os.cpu_count()}"
    print(f"the page's WebGL: {renderer}; cores: {cores}; the median of {options.rounds} rounds")
    print(f"{'scene':<16}{'page ms':>10}{'native ms':>11}{'layer ms':>10}{'page/native':>13}{'layer/native':>14}")
    for scene, page, native, layer in zip(scenes, median["page"], median["native"], median["layer"]):
        print(f"{scene:<16}{page:>10.2f}{native:>11.2f}{layer:>10.2f}{page / native:>13.2f}{layer / native:>14.2f}")
    folder = test_page.PAGE
    files = [name for name in sorted(os.listdir(folder)) if name != "data"]
    total = 0
    for name in files:
        size = gzipped(os.path.join(folder, name))
        total += size
        print(f"{name:<16}{os.path.getsize(os.path.join(folder, name)) / 1e3:>10.1f} kB{size / 1e3:>10.1f} kB gzipped")
    print(f"{'the page':<16}{'':>13}{total / 1e6:>10.3f} MB gzipped (goal: at most 1.5)")
    pack = os.path.join(folder, "data")
    print(f"{'the pack':<16}{os.path.getsize(pack) / 1e6:>10.3f} MB{gzipped(pack) / 1e6:>10.3f} MB gzipped")


if __name__ == "__main__":
    main()
