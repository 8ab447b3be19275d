"""Tables of command lines for the tools: what each line ends with (exit status 0 for success, 1 for a
failure, 2 for a wrong line) and a fragment of what it says; and --help and -h at every place of every
command's line."""

import os
import subprocess
import tempfile

import xvfb


def run(tool, args, cwd):
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=xvfb.scaled(300), cwd=cwd)


def check_lines(tool, cases, cwd=None):
    """cases: (arguments, exit status, fragment of standard output and error together). Every case is run,
    and the failures are reported together."""
    wrong = []
    for args, status, fragment in cases:
        done = run(tool, args, cwd)
        said = done.stdout + done.stderr
        if done.returncode != status or fragment not in said:
            wrong.append(f"{args}: exit {done.returncode} (expected {status}), expected {fragment!r} in:\n{said}")
    assert not wrong, "\n\n".join(wrong)


def check_help_anywhere(tool, lines):
    """lines: (arguments, the start of the help they ask for). --help and -h, put before, between and after
    the arguments, print that help on standard output with exit status 0, and the line does nothing else:
    the folder it runs in stays empty."""
    wrong = []
    for args, usage in lines:
        for flag in ("--help", "-h"):
            for place in range(len(args) + 1):
                line = args[:place] + [flag] + args[place:]
                with tempfile.TemporaryDirectory(prefix="command-lines-") as here:
                    done = run(tool, line, here)
                    left = os.listdir(here)
                if done.returncode != 0 or not done.stdout.startswith(usage) or left:
                    wrong.append(f"{line}: exit {done.returncode}, left {left}, printed:\n{done.stdout}{done.stderr}")
    assert not wrong, "\n\n".join(wrong)
