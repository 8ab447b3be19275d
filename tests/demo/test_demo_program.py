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
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")


def folder_with(pack, work):
    os.symlink(os.path.abspath(pack), os.path.join(work, "data"))
    return work


def swaps(log):
    if not os.path.exists(log):
        return 0
    with open(log) as f:
        return len(f.read().splitlines())


def start_counted(x, folder):
    log = os.path.join(folder, "swaps.log")
    # Paced as a display with vertical sync would pace it: the demo plays for two minutes, and would draw
    # on every core all that time otherwise.
    proc = xvfb.start(PROGRAM, x, folder, **xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=log,
                                                            AFTERGLOW_SWAP_HZ="60"))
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
        # Both tracks play in real time: about 62 s of part one and 64 s of part two.
        time.sleep(10)
        assert proc.poll() is None, f"ended early with exit code {proc.returncode}: {proc.stderr.read()}"
        _, _, rgb = x.screenshot()
        assert max(rgb) > 0, "part one shows a black screen"
        code, out, err = xvfb.finish(proc, timeout=240)
        took = time.monotonic() - started
        assert code == 0, f"exit code {code}\n{err}"
        assert took > 120, f"ended after {took:.0f} s, before both parts could have played"
        assert swaps(log) > 200, f"only {swaps(log)} pictures shown"


@xvfb.sanitizers("address")
def test_escape_during_loading_ends_it_before_the_first_frame():
    with tempfile.TemporaryDirectory(prefix="afterglow-demo-") as work, xvfb.Xvfb() as x:
        proc, log = start_counted(x, folder_with(demo_pack.cached(slow_pictures=True), work))
        # The first picture shown is the loading picture; the large pictures load after it.
        deadline = time.monotonic() + 30
        while swaps(log) == 0:
            assert proc.poll() is None, f"ended with exit code {proc.returncode}: {proc.stderr.read()}"
            assert time.monotonic() < deadline, "the loading picture never showed"
            time.sleep(0.01)
        x.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=30)
        assert code == 0, f"exit code {code}\n{err}"
        assert swaps(log) == 1, f"{swaps(log) - 1} frames drawn after an Escape during loading"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
