"""scripts/test's verdict, scripts/install-deps's wait, the build scripts/play plays and scripts/web's command
line, each run as it is against stand-ins.

The real script is copied into a scratch tree whose other scripts, and the commands it calls (ctest, apt-get,
dpkg-query, sudo), are small stand-ins on the path, so that each case decides what they print and how they end.
"""

import fcntl
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

SOURCE = os.environ.get("AFTERGLOW_SOURCE") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def write_script(path, text):
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


def scratch_tree(script):
    """A folder holding scripts/<script> copied from the source, and bin/ for the stand-ins."""
    root = tempfile.mkdtemp(prefix="scripts-")
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy(os.path.join(SOURCE, "scripts", script), os.path.join(root, "scripts", script))
    return root


def summary_lines(out):
    return out.split("Test summary", 1)[1].splitlines()[1:] if "Test summary" in out else []


# How ctest ends in each case: what it prints last, its exit status (a signal's number when negative), whether
# the build before it fails, and what scripts/test must then say and return.
STAGE_CASES = [
    ("all passed", "100% tests passed, 0 tests failed out of 264", 0, 0,
     0, "normal   passed: 100% tests passed, 0 tests failed out of 264"),
    ("one failed", "99% tests passed, 1 tests failed out of 100", 8, 0,
     1, "normal   FAILED: 99% tests passed, 1 tests failed out of 100"),
    ("ten failed", "90% tests passed, 10 tests failed out of 100", 8, 0,
     1, "normal   FAILED: 90% tests passed, 10 tests failed out of 100"),
    ("a hundred failed", "0% tests passed, 100 tests failed out of 100", 8, 0,
     1, "normal   FAILED: 0% tests passed, 100 tests failed out of 100"),
    ("ten failed, ctest says 0", "90% tests passed, 10 tests failed out of 100", 0, 0,
     1, "normal   FAILED: 90% tests passed, 10 tests failed out of 100"),
    ("all passed, ctest failed", "100% tests passed, 0 tests failed out of 5", 8, 0,
     1, "normal   FAILED: 100% tests passed, 0 tests failed out of 5, but ctest ended with status 8"),
    ("no tests found", "No tests were found!!!", 8, 0,
     1, "normal   FAILED: ctest ended with status 8 and printed no summary"),
    ("no tests, status 0", "No tests were found!!!", 0, 0,
     1, "normal   FAILED: ctest ended with status 0 and printed no summary"),
    ("out of none", "100% tests passed, 0 tests failed out of 0", 0, 0,
     1, "normal   FAILED: 100% tests passed, 0 tests failed out of 0"),
    ("ctest crashes", "Start 1: Some.Test", -11, 0,
     1, "normal   FAILED: ctest ended with status 139 and printed no summary"),
    ("the build fails", "100% tests passed, 0 tests failed out of 264", 0, 2,
     1, "normal   FAILED: the build ended with status 2"),
]


def run_test_script(root, *args, **env):
    environment = dict(os.environ, PATH=os.path.join(root, "bin") + os.pathsep + os.environ["PATH"], **env)
    return subprocess.run(["sh", os.path.join(root, "scripts", "test"), *args], cwd=root, env=environment,
                          capture_output=True, text=True, timeout=60 * xvfb.TIMEOUT_SCALE)


def stand_ins_for_the_suite(root):
    """ctest prints $CTEST_SAYS and ends with $CTEST_ENDS (a signal where it starts with "-"); a build fails
    with $BUILD_ENDS when the folder it builds is named in $BUILD_FAILS_IN; ctest fails the tests of the
    folder named in $CTEST_FAILS_IN."""
    write_script(os.path.join(root, "scripts", "install-deps"), "exit 0\n")
    write_script(os.path.join(root, "scripts", "build"), """
mkdir -p "$AFTERGLOW_BUILD"
case " ${BUILD_FAILS_IN:-} " in *" $AFTERGLOW_BUILD "*) echo "build: broken" >&2; exit "$BUILD_ENDS";; esac
exit 0
""")
    # The web page's build ends with $WEB_ENDS; npm installs nothing.
    write_script(os.path.join(root, "scripts", "web"), 'exit "${WEB_ENDS:-0}"\n')
    write_script(os.path.join(root, "bin", "npm"), "exit 0\n")
    os.makedirs(os.path.join(root, "tests", "web"), exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        open(os.path.join(root, "tests", "web", name), "w").close()
    write_script(os.path.join(root, "bin", "ctest"), """
folder=""
while [ $# -gt 0 ]; do [ "$1" = --test-dir ] && folder=$2; shift; done
echo "Test project $folder"
case " ${CTEST_FAILS_IN-$folder} " in
    *" $folder "*) echo "$CTEST_SAYS"; ends=$CTEST_ENDS ;;
    *) echo "100% tests passed, 0 tests failed out of 3"; ends=0 ;;
esac
case "$ends" in -*) kill "$ends" $$ ;; esac
exit "$ends"
""")


def test_a_stage_passes_only_when_tests_ran_and_none_failed():
    root = scratch_tree("test")
    stand_ins_for_the_suite(root)
    wrong = []
    for name, says, ends, build_ends, code, line in STAGE_CASES:
        env = dict(CTEST_SAYS=says, CTEST_ENDS=str(ends), BUILD_ENDS=str(build_ends),
                   BUILD_FAILS_IN="build" if build_ends else "")
        done = run_test_script(root, "-L", "archive", **env)
        got = summary_lines(done.stdout)
        if done.returncode != code or len(got) != 1 or not got[0].startswith(line):
            wrong.append(f"{name}: expected status {code} and {line!r}, got {done.returncode} and {got}\n"
                         f"{done.stdout}{done.stderr}")
        if build_ends and "Test project" in done.stdout:
            wrong.append(f"{name}: ctest ran after the build failed")
    assert not wrong, "\n".join(wrong)


def test_the_whole_suite_fails_when_any_stage_fails_and_runs_every_stage():
    root = scratch_tree("test")
    stand_ins_for_the_suite(root)
    cases = [
        # (what fails, the stage whose line says FAILED)
        (dict(CTEST_FAILS_IN="build-asan", CTEST_SAYS="90% tests passed, 10 tests failed out of 100",
              CTEST_ENDS="8"), "address"),
        (dict(CTEST_FAILS_IN="", BUILD_FAILS_IN="build-tsan", BUILD_ENDS="1", CTEST_SAYS="", CTEST_ENDS="0"),
         "thread"),
        (dict(CTEST_FAILS_IN="", WEB_ENDS="3", CTEST_SAYS="", CTEST_ENDS="0"), "browser"),
    ]
    for env, failing in cases:
        done = run_test_script(root, **env)
        lines = summary_lines(done.stdout)
        names = [line.split()[0] for line in lines]
        assert names == ["normal", "browser", "address", "thread"], done.stdout + done.stderr
        failed = [line.split()[0] for line in lines if "FAILED" in line]
        assert done.returncode == 1 and failed == [failing], (env, done.returncode, lines)
    done = run_test_script(root, CTEST_FAILS_IN="", CTEST_SAYS="", CTEST_ENDS="0")
    assert done.returncode == 0 and all("passed:" in line for line in summary_lines(done.stdout)), done.stdout


def test_web_reads_its_command_line_before_building_anything():
    root = scratch_tree("web")
    write_script(os.path.join(root, "scripts", "install-deps"), "echo installing; exit 1\n")
    cases = [
        (["--help"], 0, "scripts/web --serve [--port N]"),
        (["--port", "abc"], 2, "--port takes a number from 1 to 65535, not 'abc'"),
        (["--port=70000"], 2, "not '70000'"),
        (["--port"], 2, "--port needs a number"),
        (["--serve", "extra"], 2, "unknown argument 'extra'"),
        (["--port", "9000"], 2, "--port goes with --serve (scripts/web --serve --port 9000)"),
        (["--port=9000", "--deps"], 2, "--port goes with --serve"),
    ]
    wrong = []
    for args, code, text in cases:
        done = subprocess.run(["sh", os.path.join(root, "scripts", "web"), *args], cwd=root, capture_output=True,
                              text=True, timeout=30 * xvfb.TIMEOUT_SCALE)
        said = done.stdout + done.stderr
        if done.returncode != code or text not in said or "installing" in said:
            wrong.append(f"{args}: expected status {code} and {text!r}, got {done.returncode}: {said}")
    assert not wrong, "\n".join(wrong)


def stand_ins_for_apt(root, apt_fails_on_lock=0):
    """Every package reads as missing; apt-get writes its arguments to apt.log, and fails its first calls
    with apt's message about a lock as many times as asked."""
    write_script(os.path.join(root, "bin", "dpkg-query"), "exit 1\n")
    write_script(os.path.join(root, "bin", "sudo"), 'exec "$@"\n')
    write_script(os.path.join(root, "bin", "apt-get"), f"""
log={root}/apt.log
if [ "$(cat "$log.refused" 2>/dev/null | wc -l)" -lt {apt_fails_on_lock} ]; then
    echo refused >>"$log.refused"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
echo "$*" >>"$log"
""")


def hold_lock(path):
    """A process of its own holding a lock on the file as apt does (fcntl), until its stdin closes."""
    holder = subprocess.Popen([sys.executable, "-c", """
import fcntl, sys
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
""", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "held\n"
    return holder


def start_install(root, locks, wait):
    env = dict(os.environ, PATH=os.path.join(root, "bin") + os.pathsep + os.environ["PATH"],
               AFTERGLOW_APT_LOCKS=" ".join(locks), AFTERGLOW_APT_WAIT=str(wait))
    return subprocess.Popen(["sh", os.path.join(root, "scripts", "install-deps")], env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read_line(stream, timeout):
    timeout *= xvfb.TIMEOUT_SCALE
    if not select.select([stream], [], [], timeout)[0]:
        raise AssertionError(f"nothing printed within {timeout} s")
    return stream.readline()


def test_install_deps_waits_for_the_package_manager_then_installs():
    root = scratch_tree("install-deps")
    stand_ins_for_apt(root)
    locks = [os.path.join(root, name) for name in ("lock-frontend", "lock", "lists-lock")]
    for lock in locks:
        open(lock, "w").close()
    holder = hold_lock(locks[1])
    install = start_install(root, locks, wait=600)
    try:
        line = read_line(install.stdout, 30)
        assert line.startswith("install-deps: installing:"), line
        line = read_line(install.stdout, 30)
        assert "waiting for another package manager" in line and locks[1] in line, line
        assert f"process {holder.pid} (python3" in line, line
        # It goes on waiting while the lock is held, and apt-get is not called meanwhile.
        assert install.poll() is None and not os.path.exists(os.path.join(root, "apt.log"))
    finally:
        holder.stdin.close()
        holder.wait()
    out, err = install.communicate(timeout=60 * xvfb.TIMEOUT_SCALE)
    assert install.returncode == 0, out + err
    assert "waiting" not in out, "the wait is said once: " + out
    with open(os.path.join(root, "apt.log")) as log:
        calls = log.read().splitlines()
    assert [call.split()[0] for call in calls] == ["update", "install"], calls


def test_install_deps_gives_up_naming_the_lock_and_its_holder():
    root = scratch_tree("install-deps")
    stand_ins_for_apt(root)
    lock = os.path.join(root, "lock-frontend")
    open(lock, "w").close()
    holder = hold_lock(lock)
    try:
        install = start_install(root, [lock], wait=1)
        out, err = install.communicate(timeout=60 * xvfb.TIMEOUT_SCALE)
    finally:
        holder.stdin.close()
        holder.wait()
    assert install.returncode == 1, out + err
    assert "gave up after waiting 1 s" in err and lock in err and f"process {holder.pid} (python3" in err, err
    assert not os.path.exists(os.path.join(root, "apt.log")), "apt-get ran although the lock was held"


def test_install_deps_waits_again_when_apt_meets_a_lock_taken_after_the_wait():
    root = scratch_tree("install-deps")
    stand_ins_for_apt(root, apt_fails_on_lock=2)
    install = start_install(root, [], wait=600)
    out, err = install.communicate(timeout=60 * xvfb.TIMEOUT_SCALE)
    assert install.returncode == 0, out + err
    assert out.count("waiting for another package manager") == 1 and "lock-frontend" in out, out
    with open(os.path.join(root, "apt.log")) as log:
        assert [call.split()[0] for call in log.read().splitlines()] == ["update", "install"]


def test_play_builds_and_plays_the_build_that_afterglow_build_names():
    """scripts/play plays the afterglow of the folder scripts/build built: build/, or $AFTERGLOW_BUILD, named
    from the source tree or whole, with the arguments given."""
    root = scratch_tree("play")
    # The build makes an afterglow that says where it was built and what it was given.
    write_script(os.path.join(root, "scripts", "build"), """
mkdir -p "${AFTERGLOW_BUILD:-build}"
printf '#!/bin/sh\\necho "played $(pwd) $*"\\n' > "${AFTERGLOW_BUILD:-build}/afterglow"
chmod +x "${AFTERGLOW_BUILD:-build}/afterglow"
""")
    elsewhere = tempfile.mkdtemp(prefix="play-build-")
    cases = [
        ({}, os.path.join(root, "build")),
        ({"AFTERGLOW_BUILD": "build-other"}, os.path.join(root, "build-other")),
        ({"AFTERGLOW_BUILD": elsewhere}, elsewhere),
    ]
    wrong = []
    environment = {k: v for k, v in os.environ.items() if k != "AFTERGLOW_BUILD"}
    try:
        for env, folder in cases:
            done = subprocess.run(["sh", os.path.join(root, "scripts", "play"), "--window", "--no-vsync"],
                                  cwd=tempfile.gettempdir(), env=dict(environment, **env), capture_output=True,
                                  text=True, timeout=60 * xvfb.TIMEOUT_SCALE)
            expected = f"played {os.path.realpath(folder)} --window --no-vsync"
            if done.returncode != 0 or done.stdout.strip() != expected:
                wrong.append(f"{env}: exit {done.returncode}, expected {expected!r}, got {done.stdout!r} {done.stderr!r}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(elsewhere, ignore_errors=True)
    assert not wrong, "\n".join(wrong)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
