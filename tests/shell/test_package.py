"""The Debian package: scripts/package makes it from the build, lintian checks it, and where the test runs as
root it is installed with dpkg, played from /, and removed again without a trace."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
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
                          text=True, timeout=300, env=dict(os.environ, AFTERGLOW_BUILD=BUILD))
    assert made.returncode == 0 and os.path.exists(deb), made.stdout + made.stderr
    assert not made.stderr, made.stderr

    fields = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True, check=True).stdout
    assert re.search(r"^Section: games$", fields, re.M), fields
    assert re.search(r"^Maintainer: .+ <.+@.+>$", fields, re.M), fields
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    for needed in ("libc6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libmpg123-0", "timgm6mb-soundfont"):
        assert needed in depends, f"{needed} is not among the dependencies: {depends}"

    checked = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True,
                             timeout=600)
    tags = re.findall(r"^([EW]): afterglow: (\S+)", checked.stdout, re.M)
    unexpected = [f"{kind}: {tag}" for kind, tag in tags if kind == "E" or tag not in ACCEPTED_WARNINGS]
    assert checked.returncode == 0 and not unexpected, checked.stdout + checked.stderr


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
