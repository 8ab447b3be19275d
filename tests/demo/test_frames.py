"""The demo's frames rendered offscreen by afterglow-render from a pack of flat colours: where the screen
is black, where the titles stand, and that part one comes out of black."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
import demo_pack  # noqa: E402
import xvfb  # noqa: E402

RENDER = os.path.join(demo_pack.BUILD, "afterglow-render")


def frames(part, times, size=None):
    """Renders the frames at those clock values; returns {time text: (width, height, rgb)}."""
    with tempfile.TemporaryDirectory(prefix="afterglow-frames-") as out:
        args = [RENDER, "--data", demo_pack.cached(), "--part", str(part), "--at", ",".join(times), "-o", out]
        if size:
            args += ["--size", size]
        done = subprocess.run(args, capture_output=True, text=True, timeout=xvfb.scaled(120))
        assert done.returncode == 0, f"afterglow-render failed ({done.returncode}):\n{done.stderr}"
        return {t: xvfb.read_png(os.path.join(out, f"part{part}-{t}.png")) for t in times}


def brightness(frame):
    _, _, rgb = frame
    return sum(rgb) / len(rgb)


def white_box(frame, left, top, right, bottom, margin=3):
    """Asserts that the box (screen rows from the top, end exclusive) is white and all else is black."""
    width, height, rgb = frame
    for y in range(height):
        for x in range(width):
            value = min(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])
            inside = left + margin <= x < right - margin and top + margin <= y < bottom - margin
            outside = not (left - margin <= x < right + margin and top - margin <= y < bottom + margin)
            if inside:
                assert value > 200, f"pixel {x},{y} of the title is {value}, not white"
            elif outside:
                assert max(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) < 40, \
                    f"pixel {x},{y} outside the title is lit"


def test_part_one_comes_out_of_black():
    got = frames(1, ["0", "25", "50", "75", "100"])
    levels = [brightness(got[t]) for t in ["0", "25", "50", "75", "100"]]
    assert levels[0] == 0, f"the first frame is not black: mean {levels[0]}"
    assert levels == sorted(levels) and levels[1] < levels[4], f"no fade from black: {levels}"


def test_last_frame_of_part_one_is_black():
    got = frames(1, ["3099", "3100"])
    assert max(got["3100"][2]) == 0, "the frame that ends part one is not black"


def test_part_two_is_black_from_2985_to_3000():
    got = frames(2, ["2984", "2985", "2990", "3000"])
    assert max(got["2984"][2]) > 0, "the picture show has ended before 2985"
    for t in ["2985", "2990", "3000"]:
        assert max(got[t][2]) == 0, f"part two at {t} is not black"


def test_titles_stand_where_they_should():
    got = frames(2, ["150", "3150"])
    # Screen rows counted from the top: the opening title spans y 213 to 267 from the bottom, the end
    # title 190 to 244.
    white_box(got["150"], 64, 480 - 267, 576, 480 - 213)
    white_box(got["3150"], 64, 480 - 244, 576, 480 - 190)


@xvfb.sanitizers("address")
def test_another_size_keeps_the_framing():
    got = frames(2, ["150"], size="320x240")
    assert got["150"][:2] == (320, 240)
    white_box(got["150"], 32, 240 - 133, 288, 240 - 107, margin=2)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
