"""Peak resident memory of afterglow playing the whole demo on the build's default pack, under Xvfb with
SDL's dummy audio driver, beside the memory it reserves for its assets: the arena and scratchBuffer."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
import xvfb  # noqa: E402

BUILD = os.path.abspath(os.environ.get("AFTERGLOW_BUILD",
                                       os.path.join(os.path.dirname(__file__), "..", "build")))
RESERVED = 23000000 + 3000000


def main():
    with tempfile.TemporaryDirectory() as folder, xvfb.Xvfb() as x:
        os.symlink(os.path.abspath(os.path.join(BUILD, "data")), os.path.join(folder, "data"))
        proc = subprocess.Popen([os.path.join(BUILD, "afterglow")], cwd=folder, env=x.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f"afterglow exited with {proc.returncode}")
    print(f"peak resident memory of the demo {usage.ru_maxrss / 1024:8.1f} MiB")
    print(f"arena and scratchBuffer reserved {RESERVED / 1048576:8.1f} MiB")


if __name__ == "__main__":
    main()
