"""The demo's frames drawn through the web page's GL 1.1 layer on OpenGL ES 3 (Mesa, natively) against the
same frames drawn by the desktop's GL 1.1: afterglow-render and the same tool over the layer, at a dozen
clock values of each part of the default pack. The two differ only where the rasterisers do, at edges."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import frame_compare  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", "build")
DESKTOP = os.path.join(BUILD, "afterglow-render")
LAYER = os.path.join(BUILD, "tests", "afterglow-render-gles")
PACK = os.path.join(BUILD, "data")


def stills(program, part, times, out):
    done = subprocess.run([program, "--data", PACK, "--part", str(part), "--at", ",".join(times),
                           "-o", out], capture_output=True, text=True, timeout=240 * xvfb.TIMEOUT_SCALE)
    assert done.returncode == 0, f"{program} failed ({done.returncode}):\n{done.stderr}"
    return {t: xvfb.read_png(os.path.join(out, f"part{part}-{t}.png")) for t in times}


def check_part(part, times):
    with tempfile.TemporaryDirectory(prefix="afterglow-gles-") as out:
        os.mkdir(os.path.join(out, "desktop"))
        os.mkdir(os.path.join(out, "layer"))
        desktop = stills(DESKTOP, part, times, os.path.join(out, "desktop"))
        layer = stills(LAYER, part, times, os.path.join(out, "layer"))
    failures = [f"part {part} at {t}: {problem}" for t in times
                for problem in [frame_compare.difference(desktop[t], layer[t])] if problem]
    assert not failures, "\n".join(failures)


def test_part_one_through_the_layer_matches_the_desktop_gl():
    # The ship, the city and the morph scenes, with the floating word, and part one's black last frame.
    check_part(1, ["0", "150", "420", "700", "899", "900", "1300", "1900", "2229", "2230", "2700", "3050"])


def test_part_two_through_the_layer_matches_the_desktop_gl():
    check_part(2, ["0", "100", "205", "215", "229", "231", "600", "1500", "2500", "2970", "2990", "3150"])


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
