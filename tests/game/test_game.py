"""afterglow with its sound library beside it: the game, under Xvfb and under a Wayland compositor. With the
real library its sound goes to SDL's disk driver, whose file tells which samples played; every sample of
the test's pack holds one constant value, so the mix shows which were sounding together. With the tests'
stand-in library every sample played is noted among the frames shown, in order."""

import collections
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import demo_pack  # noqa: E402
import weston  # noqa: E402
import xvfb  # noqa: E402

BUILD = demo_pack.BUILD
LIBRARY = os.path.join(BUILD, "lib", "afterglow-sfx.so")
# Numbers its samples in the order the game loads them: IN00 to IN04 are 1 to 5, SHOOT 6, DIE00 to DIE04
# 7 to 11.
STAND_IN = os.path.join(BUILD, "tests", "probe", "logPlays", "afterglow-sfx.so")
MONSTER_CALLS, SHOT = range(1, 6), 6
SWAP_COUNTER = os.path.join(BUILD, "lib", "libag_swap_counter.so")
SEED = 0x1F2E3D4C
SHOT_LEVEL = 1000
BACKDROP = (0x20, 0x60, 0xE0)


def die_level(k):
    return 2000 * (k + 1)


def wav(path, level, seconds):
    """Mono 16-bit PCM at 44100 Hz, every sample at level."""
    frames = int(44100 * seconds)
    data = struct.pack("<h", level) * frames
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, 44100,
                         88200, 2, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def picture(path, colour, width, height):
    """A JPEG of one colour; the pixel format is set before the size is, so that odd widths stay odd."""
    demo_pack.ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s={width}x{height},format=yuvj444p", "-frames:v", "1",
                     "-q:v", "1", path)


def silent_midi(path):
    """A Standard MIDI File of one track with ten seconds of silence and no notes."""
    track = b"\x8f\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)


def game_folder(library=LIBRARY):
    """A folder with copies of the program and a sound library (the library is looked for beside the program
    itself, which a symbolic link would not move) and a data pack of the game's entries."""
    folder = tempfile.mkdtemp(prefix="afterglow-game-")
    shutil.copy(os.path.join(BUILD, "afterglow"), folder)
    shutil.copy(library, os.path.join(folder, "afterglow-sfx.so"))
    entries = os.path.join(folder, "entries")
    os.makedirs(entries)
    names = []

    def add(name):
        names.append(os.path.join(entries, name))
        return names[-1]

    picture(add("GREETS.JPG"), "0x%02x%02x%02x" % BACKDROP, 320, 125)
    picture(add("MONSTRS.JPG"), "0x40c040", 337, 33)
    picture(add("PHOTOS.JPG"), "0xc04040", 77, 76 * 22)
    picture(add("MOUSE.JPG"), "0x606060", 43, 36)
    for k in range(5):
        wav(add("IN%02d.WAV" % k), 0, 0.05)
        wav(add("DIE%02d.WAV" % k), die_level(k), 0.6)
    wav(add("SHOOT.WAV"), SHOT_LEVEL, 0.2)
    silent_midi(add("MUSIC.MID"))
    subprocess.run([demo_pack.PACK_TOOL, "build", os.path.join(folder, "data"), *names, "--store",
                    "--seed", str(SEED)], check=True, timeout=60, stdout=subprocess.DEVNULL)
    return folder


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


def start_game(x, folder, *args, **env):
    """Starts the game in the folder, noting the pictures it shows in folder/swaps.log. Each buffer swap waits
    for the next refresh of a 60 Hz display unless env says another rate, as vertical sync does on a desktop:
    Xvfb has none, and the game would draw as fast as the machine allows."""
    env.setdefault("AFTERGLOW_SWAP_HZ", "60")
    return xvfb.start(os.path.join(folder, "afterglow"), x, folder, args,
                      **xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=os.path.join(folder, "swaps.log")), **env)


def log(folder):
    """The lines of folder/swaps.log so far: "swap" for each picture shown and, with the stand-in library,
    "play N" for each sample played; a line still being written is left out."""
    path = os.path.join(folder, "swaps.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read()
    return text[:text.rfind("\n") + 1].splitlines()


def swaps(folder):
    return log(folder).count("swap")


def wait_for(what, done, proc, timeout=20):
    """Waits until done() is true, the program still running; fails after the suite's scaled time-out."""
    deadline = time.monotonic() + timeout * xvfb.TIMEOUT_SCALE
    while not done():
        assert proc.poll() is None, f"ended with {proc.returncode} before {what}\n{proc.stderr.read()}"
        assert time.monotonic() < deadline, f"no {what} within {timeout * xvfb.TIMEOUT_SCALE} s"
        time.sleep(0.05)


def click_at_first_monster(folder, dx=38, screen=(640, 480), gesture=("click", "1"), screenshot=True):
    """Runs the game in the folder with one click at dx picture pixels right of the first monster's left edge,
    half-way down the band below it, on a full screen of that size. The click is the xdotool gesture, made
    while the game loads, so that all its events wait in one batch for the first frame, the one that places
    the first monster. Returns the exit code, standard error, the screen afterwards (width, rgb; None
    without screenshot) and the left channel of what was heard."""
    column, row, _ = first_monster(os.path.join(folder, "data"))
    # Screen pixels have y up; the pointer's y is down from the top. The band lies below the picture.
    x, y = xvfb.screen_point(*screen, 145 + 83 * column + dx, 480 - (287 - 83 * row - 38))
    sound = os.path.join(folder, "sound.raw")
    for leftover in (sound, os.path.join(folder, "swaps.log")):
        if os.path.exists(leftover):
            os.remove(leftover)
    with xvfb.Xvfb(*screen) as display:
        # SDL drops a click that it handles within 10 ms of the window's focus event, as the click that
        # focused the window; here both wait in the same queue, so the click is let through.
        proc = start_game(display, folder, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound,
                          SDL_MOUSE_FOCUS_CLICKTHROUGH="1")
        display.wait_for_window()
        display.xdotool("mousemove", str(x), str(y), *gesture)
        assert not swaps(folder), "the game showed a frame before the click arrived"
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
            with xvfb.Xvfb(1280, 720) as x, weston.Weston(x, 1280, 720) as desktop:
                proc = desktop.start(os.path.join(folder, "afterglow"), folder, args,
                                     **xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=os.path.join(folder, "swaps.log")),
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
