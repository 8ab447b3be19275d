"""afterglow as a whole, under Xvfb with SDL's dummy audio driver: it plays to its end by itself, and an
Escape during loading ends it before its first frame."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
import demo_pack  # noqa: E402
import xvfb  # noqa: E402

BUILD = demo_pack.BUILD
PROGRAM = os.path.join(BUILD, "afterglow")
DEFAULT_PACK = os.path.join(BUILD, "data")


def folder_with(pack, work):
    os.symlink(os.path.abspath(pack), os.path.join(work, "data"))
    return work


def start_counted(x, folder, *libraries, **env):
    log = os.path.join(folder, "swaps.log")
    # Paced as a display with vertical sync would pace it: the demo plays for two minutes, and would draw
    # on every core all that time otherwise.
    proc = xvfb.start(PROGRAM, x, folder, **xvfb.preloaded(xvfb.SWAP_COUNTER, *libraries, AFTERGLOW_SWAP_LOG=log,
                                                            AFTERGLOW_SWAP_HZ="60", **env))
    return proc, log


@xvfb.sanitizers("thread")
def test_plays_to_its_end_and_exits_0():
    # The default pack where the build has made it, else the test's own.
    pack = DEFAULT_PACK if os.path.exists(DEFAULT_PACK) else demo_pack.cached()
    with tempfile.TemporaryDirectory(prefix="afterglow-demo-") as work, xvfb.Xvfb() as x:
        folder = folder_with(pack, work)
        started = time.monotonic()
        proc, log = start_counted(x, folder)
        x.wait_for_window()

        # The demo's frames come after the loading picture; part one shows more than a black screen.
        def part_one_shown():
            return xvfb.swaps(log) > 1 and max(x.screenshot()[2]) > 0

        xvfb.wait_until(part_one_shown, "a picture of part one", proc=proc, interval=0.2)
        code, out, err = xvfb.finish(proc, timeout=240)
        took = time.monotonic() - started
        assert code == 0, f"exit code {code}\n{err}"
        # Both tracks play at most in real time: about 62 s of part one and 64 s of part two.
        assert took > 120, f"ended after {took:.0f} s, before both parts could have played"
        assert xvfb.swaps(log) > 200, f"only {xvfb.swaps(log)} pictures shown"


@xvfb.sanitizers("address")
def test_escape_during_loading_ends_it_before_the_first_frame():
    with tempfile.TemporaryDirectory(prefix="afterglow-demo-") as work, xvfb.Xvfb() as x:
        # The large pictures' loads wait for the test, which lets them go once the Escape is on its way.
        release = os.path.join(work, "release")
        proc, log = start_counted(x, folder_with(demo_pack.cached(slow_pictures=True), work), xvfb.LOAD_HOLD,
                                  AFTERGLOW_HOLD_LOADS=release)
        window = x.wait_for_window()
        xvfb.wait_until(lambda: xvfb.swaps(log) > 0, "the loading picture", proc=proc)
        x.wait_for_focus(window)
        x.key("Escape")
        open(release, "w").close()
        code, _, err = xvfb.finish(proc, timeout=30)
        assert code == 0, f"exit code {code}\n{err}"
        assert xvfb.swaps(log) == 1, f"{xvfb.swaps(log) - 1} frames drawn after an Escape during loading"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
