"""The web page beside the native program, in one run: each scene's time to draw a frame in headless
Chromium (SwiftShader's WebGL 2, the page's benchmark mode drawing frames back to back) beside the same
scene drawn natively on llvmpipe at 640x480 (bench/scene_bench, the same clock values), and the page's
download size, gzipped, beside the pack's. The goals: at most twice the native time in every scene, and at
most 1.5 MB gzipped for the page without the pack. Needs scripts/web's page and its browser driver."""

import gzip
import json
import os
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


def native_times():
    done = subprocess.run([os.path.join(BUILD, "bench", "scene_bench"), "--benchmark_format=json",
                           "--benchmark_filter=emptyFrame|partOneScene|partTwoShow"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"scene_bench failed:\n{done.stderr}")
    found = {b["name"].split("/real_time")[0]: b["real_time"] for b in json.loads(done.stdout)["benchmarks"]}
    return [found[case] for case in NATIVE_CASES]


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main():
    native = native_times()
    with tempfile.TemporaryDirectory() as out:
        page = test_page.browse("benchmark", out=out)
    print(f"the page's WebGL: {page['renderer']}")
    print(f"{'scene':<16}{'page ms':>10}{'native ms':>11}{'ratio':>8}")
    for scene, mine in zip(page["scenes"], native):
        print(f"{scene['scene']:<16}{scene['ms']:>10.2f}{mine:>11.2f}{scene['ms'] / mine:>8.2f}")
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
