"""The Debian package: scripts/package makes it from the build, lintian checks it, and where the test runs as
root it is installed with dpkg, played from /, and removed again without a trace."""

import contextlib
import fcntl
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import faults  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("AFTERGLOW_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
# The warnings that the README explains; any other warning, and every error, fails the test.
ACCEPTED_WARNINGS = {"package-section-games-but-has-usr-bin"}


def package_path():
    with open(os.path.join(BUILD, "package.conf")) as f:
        version = re.search(r"^version='(.*)'$", f.read(), re.M).group(1)
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout
    return os.path.join(BUILD, f"afterglow_{version}_{arch.strip()}.deb")


def test_package_is_made_and_passes_lintian():
    deb = package_path()
    if os.path.exists(deb):
        os.remove(deb)
    made = subprocess.run([os.path.join(SOURCE, "scripts", "package"), "--no-build"], capture_output=True,
                          text=True, timeout=xvfb.scaled(300), env=dict(os.environ, AFTERGLOW_BUILD=BUILD))
    assert made.returncode == 0 and os.path.exists(deb), made.stdout + made.stderr
    assert not made.stderr, made.stderr

    fields = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True, check=True).stdout
    assert re.search(r"^Section: games$", fields, re.M), fields
    assert re.search(r"^Maintainer: .+ <.+@.+>$", fields, re.M), fields
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    for needed in ("libc6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libmpg123-0", "timgm6mb-soundfont"):
        assert needed in depends, f"{needed} is not among the dependencies: {depends}"

    checked = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True,
                             timeout=xvfb.scaled(600))
    tags = re.findall(r"^([EW]): afterglow: (\S+)", checked.stdout, re.M)
    unexpected = [f"{kind}: {tag}" for kind, tag in tags if kind == "E" or tag not in ACCEPTED_WARNINGS]
    assert checked.returncode == 0 and not unexpected, checked.stdout + checked.stderr


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(77)


def dpkg(*args):
    """Runs dpkg, waiting while another package tool holds its lock."""
    deadline = time.monotonic() + 300
    while True:
        done = subprocess.run(["dpkg", *args], capture_output=True, text=True, timeout=xvfb.scaled(300))
        if done.returncode == 0 or "lock" not in done.stderr or time.monotonic() > deadline:
            return done
        time.sleep(2)


@contextlib.contextmanager
def machine_lock():
    """Held while the package is on the machine, so that suites of other checkouts there wait their turn."""
    folder = "/run/lock" if os.path.isdir("/run/lock") else "/run"
    descriptor = os.open(os.path.join(folder, "afterglow-package-test.lock"), os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW,
                         0o644)
    with os.fdopen(descriptor, "w") as lock:
        deadline = time.monotonic() + 300
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                assert time.monotonic() < deadline, "another suite held the package test's lock for 5 minutes"
                time.sleep(1)
        yield


def package_installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "afterglow"], capture_output=True, text=True)
    return status.returncode == 0 and status.stdout.split()[-1] != "not-installed"


def test_package_installs_plays_from_root_and_leaves_nothing_when_removed():
    if os.geteuid() != 0:
        skip("installing the package with dpkg needs root, as in CI")
    with machine_lock():
        install_play_and_remove(package_path())


def install_play_and_remove(deb):
    if package_installed():
        skip("a package afterglow is installed on this machine already, and the test would replace it")
    assert not os.path.exists("/data"), "/data exists, so afterglow started from / would play it"
    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout
    paths = [os.path.normpath(line.split(None, 5)[5].split(" -> ")[0].lstrip(".")) for line in listing.splitlines()]
    existed = {path for path in paths if os.path.lexists(path)}
    try:
        done = dpkg("--install", deb)
        assert done.returncode == 0, done.stdout + done.stderr
        # The installed pack plays on, without a message, until Escape.
        run = faults.run("/", program="/usr/games/afterglow", escape_after_frames=60)
        assert run.code == 0 and run.escaped and not run.boxes, run
    finally:
        removed = dpkg("--remove", "afterglow")
    assert removed.returncode == 0, removed.stdout + removed.stderr
    assert not package_installed(), "dpkg still lists the package"
    left = sorted(path for path in paths if path not in existed and os.path.lexists(path))
    assert not left, f"left behind: {left}"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
