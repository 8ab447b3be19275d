"""The game's pace at several frame rates, under Xvfb with the tests' stand-in sound library: the frames it
draws a second and the seconds a monster stays (51 steps of 1/60 s: 0.85 s at every rate), each swap paced
to a display of that rate as vertical sync would pace it, and unpaced as with --no-vsync; then how long
the game takes to say that it ends after Ctrl+C."""

import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "game"))
import xvfb  # noqa: E402
from game_pack import MONSTER_CALLS, STAND_IN, game_folder, log, start_game  # noqa: E402

MONSTERS = 6  # monster changes timed at each rate


def monsters(lines):
    return sum(1 for line in lines if line != "swap" and int(line.split()[1]) in MONSTER_CALLS)


def one_rate(folder, hz):
    """(frames a second, seconds a monster) at a display of hz, or unpaced for None."""
    path = os.path.join(folder, "swaps.log")
    if os.path.exists(path):
        os.remove(path)
    args, env = (["--no-vsync"], {"AFTERGLOW_SWAP_HZ": "0"}) if hz is None else ([], {"AFTERGLOW_SWAP_HZ": str(hz)})
    with xvfb.Xvfb() as x:
        proc = start_game(x, folder, *args, **env)
        marks = []  # (moment, frames) as each monster after the first comes
        deadline = time.monotonic() + 60
        while len(marks) <= MONSTERS:
            lines = log(folder)
            if monsters(lines) >= len(marks) + 2:
                marks.append((time.monotonic(), lines.count("swap")))
            if proc.poll() is not None or time.monotonic() > deadline:
                raise SystemExit(f"the game ended or stalled at {hz} Hz")
            time.sleep(0.002)
        code, err, said = xvfb.end_by_signal(proc, signal.SIGINT)
    if code != 130:
        raise SystemExit(f"the game ended with {code} on Ctrl+C: {err}")
    (start, first), (end, last) = marks[0], marks[-1]
    return (last - first) / (end - start), (end - start) / MONSTERS, said


def main():
    folder = game_folder(STAND_IN)
    try:
        ended = []
        for hz in (30, 60, 144, None):
            fps, stay, said = one_rate(folder, hz)
            ended.append(said)
            name = f"the game at {hz} Hz" if hz else "the game with --no-vsync"
            print(f"{name:<26}{fps:8.1f} frames/s, a monster stays {stay:5.3f} s (0.850 s due)")
        print(f"{'Ctrl+C to its last line':<26}{max(ended) * 1000:8.1f} ms at most (1 s promised)")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
