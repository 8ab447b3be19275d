"""afterglow with its sound library beside it: the game, under Xvfb and under a Wayland compositor. With the
real library its sound goes to SDL's disk driver, whose file tells which samples played; every sample of
the test's pack holds one constant value, so the mix shows which were sounding together. With the tests'
stand-in library every sample played is noted among the frames shown, in order."""

import collections
import os
import shutil
import signal
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import weston  # noqa: E402
import xvfb  # noqa: E402
from game_pack import BACKDROP, MONSTER_CALLS, SEED, SHOT, SHOT_LEVEL, STAND_IN, SWAP_COUNTER, die_level, \
    game_folder, log, start_game, swaps, wait_for  # noqa: E402


def generator(seed):
    """The C standard's sample rand: the system's one generator."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) % 2 ** 32
        yield (state >> 16) & 0x7FFF


def choose(value, n):
    """value * n / 32768, rounded to nearest with ties to even."""
    whole, rest = divmod(value * n, 32768)
    return whole + 1 if rest > 16384 or (rest == 16384 and whole % 2) else whole


def first_monster(pack):
    """The cell of the first monster and the death sound a hit on it plays. Descrambling a pack of N bytes
    draws 2 * ((N - 1) // 4) numbers; then the first frame draws picture, column, row and entry sound."""
    size = os.path.getsize(pack)
    numbers = generator(SEED)
    for _ in range(2 * ((size - 1) // 4)):
        next(numbers)
    choose(next(numbers), 21)
    column, row = choose(next(numbers), 5), choose(next(numbers), 2)
    choose(next(numbers), 4)
    return column, row, choose(next(numbers), 4)


def left_channel(path):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack("<%dh" % (len(data) // 4 * 2), data[:len(data) // 4 * 4])[0::2]


def click_at_first_monster(folder, dx=38, screen=(640, 480), gesture=("click", "1"), screenshot=True):
    """Runs the game in the folder with one click at dx picture pixels right of the first monster's left edge,
    half-way down the band below it, on a full screen of that size. The click is the xdotool gesture, made
    while the game's loads are held, so that all its events wait in one batch for the first frame, the one
    that places the first monster. Returns the exit code, standard error, the screen afterwards (width, rgb; None
    without screenshot) and the left channel of what was heard."""
    column, row, _ = first_monster(os.path.join(folder, "data"))
    # Screen pixels have y up; the pointer's y is down from the top. The band lies below the picture.
    x, y = xvfb.screen_point(*screen, 145 + 83 * column + dx, 480 - (287 - 83 * row - 38))
    sound = os.path.join(folder, "sound.raw")
    release = os.path.join(folder, "loads.release")
    for leftover in (sound, os.path.join(folder, "swaps.log"), release):
        if os.path.exists(leftover):
            os.remove(leftover)
    with xvfb.Xvfb(*screen) as display:
        # SDL drops a click that it handles within 10 ms of the window's focus event, as the click that
        # focused the window; here both wait in the same queue, so the click is let through.
        proc = start_game(display, folder, hold=release, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound,
                          SDL_MOUSE_FOCUS_CLICKTHROUGH="1")
        display.wait_for_window()
        display.xdotool("mousemove", str(x), str(y), *gesture)
        assert not swaps(folder), "the game showed a frame before the click arrived"
        open(release, "w").close()
        wait_for("frame", lambda: swaps(folder) > 1, proc)
        # The death sound lasts 0.6 s from the first frame; the sound output goes on for longer than that.
        written = os.path.getsize(sound)
        wait_for("the whole death sound", lambda: os.path.getsize(sound) > written + 44100 * 4, proc)
        width, _, rgb = display.screenshot() if screenshot else (None, None, None)
        display.key("Escape")
        code, _, err = xvfb.finish(proc, timeout=10)
    return code, err, width, rgb, left_channel(sound)


def heard_death(heard):
    """The death sound heard with the shot, by its level, or None when only the shot sounded. The library
    mixes samples at a gain of its own, which the difference of the two levels shows; the synthesiser dithers
    the silent tune by a step or two."""
    counts = collections.Counter(value for value in heard if abs(value) > 50)
    assert counts, "nothing was heard"
    alone = counts.most_common(1)[0][0]
    with_shot = max((value for value in counts if abs(value - alone) > 10), key=counts.get, default=None)
    if with_shot is None:
        return None
    gain = (with_shot - alone) / SHOT_LEVEL
    assert gain > 0, f"the shot took a level away: {alone} alone, {with_shot} with it"
    return round(alone / gain / die_level(0)) - 1


@xvfb.sanitizers("address", "thread")
def test_a_click_below_the_first_monster_kills_it():
    folder = game_folder()
    try:
        death = first_monster(os.path.join(folder, "data"))[2]
        code, err, width, rgb, heard = click_at_first_monster(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    assert code == 0, f"exit code {code}\n{err}"

    # The backdrop of the game, not the demo, fills the middle of the screen.
    middle = (240 * width + 40) * 3
    assert all(abs(a - b) < 12 for a, b in zip(rgb[middle:middle + 3], BACKDROP)), rgb[middle:middle + 3]

    # What was heard: the death sound alone (the longest), and the shot with it.
    assert heard_death(heard) == death, f"death sound {heard_death(heard)} played, not {death}"


@xvfb.sanitizers("address")
def test_at_1920x1080_the_strict_bounds_hold_in_picture_pixels():
    """The picture is 1440x1080 there, 2.25 screen pixels to a picture pixel: a click at the scaled first
    pixel inside the band hits, one at the scaled left edge of the monster misses. Each press is followed by
    a move and its release before the frame; the shot lands where the button went down."""
    folder = game_folder()
    press_move_release = ("mousedown", "1", "mousemove_relative", "--", "1", "0", "mouseup", "1")
    try:
        death = first_monster(os.path.join(folder, "data"))[2]
        for dx, hits in ((1, True), (0, False)):
            code, err, _, _, heard = click_at_first_monster(folder, dx, screen=(1920, 1080),
                                                            gesture=press_move_release, screenshot=False)
            assert code == 0, f"exit code {code}\n{err}"
            assert heard_death(heard) == (death if hits else None), f"{dx} right of the edge: {heard_death(heard)}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_every_click_is_a_shot_however_quick_or_moving():
    """Clicks whose press, release and moves all arrive before the next frame: a click, a press that moves
    on the way, and a double click within a millisecond. Each press sounds one shot."""
    gestures = [
        ("click", "1"),
        ("mousedown", "1", "mousemove_relative", "--", "1", "0", "mouseup", "1"),
        ("mousedown", "1", "mousemove_relative", "--", "0", "3", "mousemove_relative", "--", "-2", "0", "mouseup",
         "1"),
        ("click", "--repeat", "2", "--delay", "1", "1"),
    ]
    presses = 5
    folder = game_folder(STAND_IN)
    try:
        with xvfb.Xvfb() as x:
            proc = start_game(x, folder, SDL_MOUSE_FOCUS_CLICKTHROUGH="1")
            x.wait_for_window()
            wait_for("frames", lambda: swaps(folder) > 2, proc)
            for k, gesture in enumerate(gestures):
                x.xdotool("mousemove", str(100 + 60 * k), "300", *gesture)
            wait_for(f"{presses} shots", lambda: log(folder).count(f"play {SHOT}") >= presses, proc)
            x.key("Escape")
            code, _, err = xvfb.finish(proc, timeout=10)
        shots = log(folder).count(f"play {SHOT}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    assert code == 0, f"exit code {code}\n{err}"
    assert shots == presses, f"{shots} shots for {presses} presses"


def frames_per_monster(lines):
    """The frames shown from each monster's appearance to the next one's, the first monster's left out."""
    counts, frames, seen = [], 0, 0
    for line in lines:
        if line == "swap":
            frames += 1
        elif int(line.split()[1]) in MONSTER_CALLS:
            seen += 1
            if seen > 1:
                counts.append(frames)
            frames = 0
    return counts


def test_at_30_frames_a_second_the_game_keeps_its_pace():
    """A monster stays 51 steps of 1/60 s: at 30 frames a second that is two steps a frame, 25 or 26 frames
    a monster, not 51. On a machine too loaded for 30 frames a second fewer frames are shown, down to 13,
    since a frame catches up at most four steps."""
    folder = game_folder(STAND_IN)
    try:
        with xvfb.Xvfb() as x:
            proc = start_game(x, folder, AFTERGLOW_SWAP_HZ="30")
            x.wait_for_window()
            wait_for("four monsters", lambda: len(frames_per_monster(log(folder))) >= 3, proc, timeout=30)
            x.key("Escape")
            code, _, err = xvfb.finish(proc, timeout=10)
        counts = frames_per_monster(log(folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    assert code == 0, f"exit code {code}\n{err}"
    assert all(13 <= n <= 27 for n in counts), f"frames from one monster to the next: {counts}"


def test_ctrl_c_ends_the_game_with_exit_status_130():
    folder = game_folder(STAND_IN)
    try:
        with xvfb.Xvfb() as x:
            proc = start_game(x, folder)
            x.wait_for_window()
            wait_for("frames", lambda: swaps(folder) > 2, proc)
            code, err, _ = xvfb.end_by_signal(proc, signal.SIGINT, timeout=10 * xvfb.TIMEOUT_SCALE)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    assert code == 130 and "ended by SIGINT" in err, f"exit code {code}\n{err}"


def test_on_wayland_the_game_shows_and_plays_with_and_without_mode_switch():
    """Under weston the game's window shows its first frame, so that the compositor maps it and gives it the
    focus, and frames follow; a click shoots and Escape quits. With --mode-switch, which Wayland cannot do,
    it says so and plays as without: the picture 4:3 with bars beside it, not stretched over the output."""
    folder = game_folder(STAND_IN)
    try:
        for args in ([], ["--mode-switch"]):
            if os.path.exists(os.path.join(folder, "swaps.log")):
                os.remove(os.path.join(folder, "swaps.log"))
            counted = xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=os.path.join(folder, "swaps.log"))
            with xvfb.Xvfb(1280, 720) as x, weston.Weston(x, 1280, 720) as desktop:
                proc = desktop.start(os.path.join(folder, "afterglow"), folder, args, **counted,
                                     SDL_AUDIODRIVER="dummy")
                # Frames after the first come only once the window is active.
                wait_for("frames on Wayland", lambda: swaps(folder) > 10, proc)
                width, height, rgb = desktop.screenshot()
                x.xdotool("mousemove", "640", "360", "click", "1")
                wait_for("a shot", lambda: f"play {SHOT}" in log(folder), proc)
                x.key("Escape")
                code, _, err = xvfb.finish(proc, timeout=10)
            assert code == 0, f"{args}: exit code {code}\n{err}"
            if args:
                assert "Wayland lets no program switch the display's mode" in err, err
            # Left of the grid on the backdrop, and half-way across the bar beside the picture.
            left = xvfb.picture_rect(width, height)[0]
            px, py = xvfb.screen_point(width, height, 40, 240)
            backdrop, bar = (py * width + px) * 3, (py * width + left // 2) * 3
            assert all(abs(a - b) < 12 for a, b in zip(rgb[backdrop:backdrop + 3], BACKDROP)), \
                f"{args}: the middle of the picture is {tuple(rgb[backdrop:backdrop + 3])}"
            assert max(rgb[bar:bar + 3]) < 8, f"{args}: the bar beside the picture is {tuple(rgb[bar:bar + 3])}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
