"""The whole demo, again and again, on whatever pack the build has: two rounds of two runs side by side
(each on its own display), every run playing to its end with exit 0, its memory flat once loading is done,
and its peak no higher in the second round than in the first."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402

RUNS_SIDE_BY_SIDE = 2
ROUNDS = 2
# Memory is watched from this frame on: the loads are done before the first, and the first draws' own
# allocations long before this one, however slow the machine.
LOADED_AFTER_FRAMES = 600
MARGIN_MB = 16


def resident_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def one_round():
    """Starts the runs together and waits for all; returns (exit code, seconds, peak MiB, MiB once loaded,
    highest MiB after that, stderr) for each."""
    with tempfile.TemporaryDirectory() as work:
        servers, runs = [], []
        try:
            for k in range(RUNS_SIDE_BY_SIDE):
                folder = os.path.join(work, str(k))
                os.mkdir(folder)
                os.symlink(os.path.abspath(faults.default_pack()), os.path.join(folder, "data"))
                x = xvfb.Xvfb().__enter__()
                servers.append(x)
                err = open(os.path.join(folder, "stderr"), "w+")
                log = os.path.join(folder, "swaps.log")
                proc = subprocess.Popen([faults.PROGRAM], cwd=folder, stdout=subprocess.DEVNULL, stderr=err,
                                        env=x.env(**xvfb.preloaded(xvfb.SWAP_COUNTER, AFTERGLOW_SWAP_LOG=log)))
                runs.append({"proc": proc, "err": err, "log": log, "started": time.monotonic(), "loaded": None,
                             "later": 0.0})
            pending = list(runs)
            while pending:
                for run in list(pending):
                    status = os.wait4(run["proc"].pid, os.WNOHANG)
                    if status[0] != 0:
                        run["code"] = os.waitstatus_to_exitcode(status[1])
                        run["peak"] = status[2].ru_maxrss / 1024
                        run["seconds"] = time.monotonic() - run["started"]
                        pending.remove(run)
                        continue
                    elapsed = time.monotonic() - run["started"]
                    assert elapsed < xvfb.scaled(400), f"a run is still going after {elapsed:.0f} s"
                    now = resident_mb(run["proc"].pid)
                    if now is not None and xvfb.swaps(run["log"]) > LOADED_AFTER_FRAMES:
                        if run["loaded"] is None:
                            run["loaded"] = now
                        run["later"] = max(run["later"], now)
                time.sleep(0.5)
        finally:
            for run in runs:
                if run["proc"].returncode is None and "code" not in run:
                    run["proc"].kill()
            for x in servers:
                x.__exit__(None, None, None)
        results = []
        for run in runs:
            run["err"].seek(0)
            results.append((run["code"], run["seconds"], run["peak"], run["loaded"], run["later"],
                            run["err"].read()))
            run["err"].close()
        return results


def test_the_demo_plays_to_its_end_again_and_again_in_flat_memory():
    rounds = [one_round() for _ in range(ROUNDS)]
    for number, results in enumerate(rounds):
        for code, seconds, peak, loaded, later, err in results:
            where = f"round {number + 1}: exit {code} after {seconds:.0f} s, peak {peak:.0f} MiB"
            print(f"{where}, {loaded:.0f} MiB once loaded, {later:.0f} MiB at most after that")
            assert code == 0, f"{where}\n{err}"
            assert seconds > 120, f"{where}: ended before both parts could have played\n{err}"
            assert later - loaded < MARGIN_MB, f"{where}: memory grew from {loaded:.0f} to {later:.0f} MiB"
    first = max(peak for _, _, peak, _, _, _ in rounds[0])
    for code, seconds, peak, *_ in rounds[-1]:
        assert peak < first + MARGIN_MB, f"peak {peak:.0f} MiB in the last round, {first:.0f} MiB in the first"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
