"""The web page in headless Chromium (SwiftShader's WebGL 2), served as scripts/web --serve serves it: its
stills against afterglow-render's, the music's clock, full screen and Escape, a wide window's bars, and
packs dropped on it. The page is scripts/web's build-web/page; the browser is driven by browser.mjs."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import frame_compare  # noqa: E402
import xvfb  # noqa: E402

SOURCE = os.environ.get("AFTERGLOW_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(SOURCE, "build"))
PAGE = os.environ.get("AFTERGLOW_WEB_PAGE", os.path.join(SOURCE, "build-web", "page"))
MODULES = os.environ.get("AFTERGLOW_BROWSER_MODULES", os.path.join(SOURCE, "build-web", "browser", "node_modules"))
RENDER = os.path.join(BUILD, "afterglow-render")
PACK = os.path.join(PAGE, "data")


class Server:
    """The page served on a free port of 127.0.0.1 by the script scripts/web --serve runs."""

    def __enter__(self):
        self.proc = subprocess.Popen([sys.executable, os.path.join(SOURCE, "web", "serve.py"), "--port", "0",
                                      "--quiet", PAGE], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        assert "http://127.0.0.1:" in line, f"the server said {line!r}"
        self.url = line.split()[2]
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=30)


def browse(action, *args, out):
    """Runs one of browser.mjs's actions on the served page; returns what it reports."""
    assert os.path.exists(os.path.join(PAGE, "afterglow.wasm")), f"no page in {PAGE}: build it with scripts/web"
    assert os.path.isdir(os.path.join(MODULES, "playwright-core")), (
        f"no playwright-core in {MODULES}: copy tests/web/package*.json to build-web/browser and run npm ci there")
    with Server() as server:
        done = subprocess.run(["node", os.path.join(os.path.dirname(__file__), "browser.mjs"), server.url, action,
                               out, *args], capture_output=True, text=True, timeout=600 * xvfb.TIMEOUT_SCALE,
                              env={**os.environ, "AFTERGLOW_BROWSER_MODULES": MODULES})
    assert done.returncode == 0, f"browser.mjs {action} failed ({done.returncode}):\n{done.stderr}"
    return json.loads(done.stdout)


def check_stills(part, times):
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        os.mkdir(os.path.join(out, "page"))
        os.mkdir(os.path.join(out, "render"))
        seen = browse("stills", str(part), ",".join(times), out=os.path.join(out, "page"))
        assert seen["ended"] == [0] and not seen["messages"], seen
        done = subprocess.run([RENDER, "--data", PACK, "--part", str(part), "--at", ",".join(times), "-o",
                               os.path.join(out, "render")], capture_output=True, text=True,
                              timeout=300 * xvfb.TIMEOUT_SCALE)
        assert done.returncode == 0, done.stderr
        failures = []
        for t in times:
            name = f"part{part}-{t}.png"
            problem = frame_compare.difference(xvfb.read_png(os.path.join(out, "render", name)),
                                               xvfb.read_png(os.path.join(out, "page", name)))
            if problem:
                failures.append(f"part {part} at {t}: {problem}")
        assert not failures, "\n".join(failures)


def test_part_one_stills_match_the_renderers():
    check_stills(1, ["0", "150", "420", "700", "899", "900", "1300", "1900", "2229", "2230", "2700", "3050"])


def test_part_two_stills_match_the_renderers():
    check_stills(2, ["0", "100", "205", "215", "229", "231", "600", "1500", "2500", "2970", "2990", "3150"])


def test_the_clock_follows_the_music_as_the_audio_output_plays_it():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        samples = browse("clock", out=out)["samples"]
    # The clock is the music's position: about 50 units for every second the audio output has played,
    # which is the browser's audio clock, not the page's timers.
    first, last = samples[0], samples[-1]
    assert last["part"] == 1 and last["time"] > first["time"], samples
    played = last["audio"] - first["audio"]
    assert played > 0, samples
    rate = (last["time"] - first["time"]) / played
    assert 40 < rate < 60, f"{rate:.1f} clock units per second of audio: {samples}"


def test_escape_leaves_full_screen_and_stops_the_demo():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        seen = browse("fullscreen", out=out)
    assert seen["during"] == {"state": "playing", "cursor": "none"}, seen
    assert seen["after"]["state"] == "title" and seen["after"]["ended"] == [0], seen


def test_a_wide_window_shows_the_picture_between_black_bars_in_device_pixels():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        seen = browse("wide", out=out)
        width, height, rgb = xvfb.read_png(os.path.join(out, "wide.png"))
    # 640 x 360 CSS pixels at a ratio of 2.
    assert (seen["width"], seen["height"]) == (1280, 720) == (width, height), seen
    left, top, w, h = xvfb.picture_rect(width, height)
    assert (left, top, w, h) == (160, 0, 960, 720)

    def column_brightness(x):
        return sum(rgb[(y * width + x) * 3 + c] for y in range(0, height, 4) for c in range(3))

    assert column_brightness(10) == 0 and column_brightness(width - 10) == 0, "the bars are not black"
    assert max(column_brightness(x) for x in range(left, left + w, 16)) > 0, "the picture is black"


def damaged_pack(folder):
    with open(PACK, "rb") as f:
        data = bytearray(f.read())
    path = os.path.join(folder, "data")
    with open(path, "wb") as f:
        f.write(data[:3])  # shorter than the 4 bytes of its seed
    return path


def test_a_damaged_pack_dropped_on_the_page_is_refused_with_the_desktops_message():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        pack = damaged_pack(out)
        # The desktop's message names the pack as found in its working folder, as the page's does.
        done = subprocess.run([RENDER, "--data", os.path.basename(pack), "--at", "100", "-o", out], cwd=out,
                              capture_output=True, text=True, timeout=120 * xvfb.TIMEOUT_SCALE)
        assert done.returncode == 1, done.stderr
        expected = done.stderr.strip().splitlines()[-1].removeprefix("afterglow-render: ")
        seen = browse("drop", pack, out=out)
    assert seen["ended"] == [1], seen
    assert seen["box"] == {"shown": True, "text": expected}, seen
    assert seen["after"] == "title", seen


def test_a_pack_dropped_on_the_page_plays():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        seen = browse("drop", PACK, out=out)
    assert seen["ended"] == [] and seen["messages"] == [] and seen["state"] == "playing", seen


def test_the_game_page_shows_a_monster_and_a_click_below_it_hits_it():
    with tempfile.TemporaryDirectory(prefix="afterglow-page-") as out:
        seen = browse("game", out=out)
    assert seen["after"]["dying"] == seen["before"]["monster"], seen
    assert seen["seen"]["messages"] == [] and seen["seen"]["ended"] == [0], seen


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
