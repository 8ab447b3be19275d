"""afterglow reading its data pack: what it says and does when the pack cannot be loaded."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PROGRAM = os.path.join(BUILD, "afterglow")


def run_with_pack(make_pack, args=()):
    """Starts afterglow in a fresh folder prepared by make_pack; returns (exit code, stderr)."""
    folder = tempfile.mkdtemp(prefix="afterglow-pack-")
    make_pack(os.path.join(folder, "data"))
    with xvfb.Xvfb() as x:
        proc = xvfb.start(PROGRAM, x, folder, args)
        x.close_message_box(proc, "afterglow")
        code, _, err = xvfb.finish(proc, timeout=10)
    return code, err


# A program of the build tree, started from another folder, names the pack built beside it.
SUGGESTION = "; --data PACK names another, such as the pack built beside this program: --data " + \
    os.path.join(os.path.realpath(BUILD), "data")


@xvfb.sanitizers("address")
def test_missing_pack_shows_a_message_and_exits_1():
    code, err = run_with_pack(lambda path: None)
    assert code == 1, f"exit code {code}\n{err}"
    assert "cannot find the data pack: there is no 'data' in the working directory" in err, err
    assert SUGGESTION in err, err


@xvfb.sanitizers("address")
def test_pack_shorter_than_its_seed_is_refused():
    def three_bytes(path):
        with open(path, "wb") as f:
            f.write(b"abc")
    code, err = run_with_pack(three_bytes)
    assert code == 1, f"exit code {code}\n{err}"
    assert "the data pack 'data' is 3 bytes long, too short to hold its 4-byte seed" in err, err


@xvfb.sanitizers("address")
def test_folder_named_data_is_passed_over_and_named_where_there_is_no_other_pack():
    code, err = run_with_pack(os.mkdir)
    assert code == 1, f"exit code {code}\n{err}"
    assert "cannot find the data pack: 'data' in the working directory (" in err, err
    assert ") is a folder, not a data pack, and there is no installed pack" in err and SUGGESTION in err, err


@xvfb.sanitizers("address")
def test_a_named_pack_that_is_no_regular_file_is_refused_without_waiting_on_it():
    """--data naming a named pipe that nobody writes to, or a device: a message naming it and exit 1, not a
    black window waiting on the open for ever."""
    for make, given, kind in ((os.mkfifo, "data", "a named pipe"), (lambda path: None, "/dev/zero", "a device")):
        code, err = run_with_pack(make, ["--data", given])
        assert code == 1, f"{kind}: exit code {code}\n{err}"
        assert f"the data pack '{given}' is {kind}, not a regular file" in err, f"{kind}: {err}"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
