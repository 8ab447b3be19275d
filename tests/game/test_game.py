"""afterglow with its sound library beside it: the game, under Xvfb. Its sound goes to SDL's disk driver,
whose file tells which samples played; every sample of the test's pack holds one constant value, so the
mix shows which were sounding together."""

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
import xvfb  # noqa: E402

BUILD = demo_pack.BUILD
LIBRARY = os.path.join(BUILD, "lib", "afterglow-sfx.so")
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


def game_folder():
    """A folder with copies of the program and its library (the library is looked for beside the program
    itself, which a symbolic link would not move) and a data pack of the game's entries."""
    folder = tempfile.mkdtemp(prefix="afterglow-game-")
    shutil.copy(os.path.join(BUILD, "afterglow"), folder)
    shutil.copy(LIBRARY, folder)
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
    """Starts the game in the folder, counting the pictures it shows in folder/swaps.log."""
    return xvfb.start(os.path.join(folder, "afterglow"), x, folder, args,
                      **xvfb.preloaded(SWAP_COUNTER, AFTERGLOW_SWAP_LOG=os.path.join(folder, "swaps.log")), **env)


def swaps(folder):
    path = os.path.join(folder, "swaps.log")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return len(f.read().splitlines())


def click_at_first_monster(folder, dx=38, screen=(640, 480), screenshot=True):
    """Runs the game in the folder with one click at dx picture pixels right of the first monster's left edge,
    half-way down the band below it, on a full screen of that size. Returns the exit code, standard error,
    the screen afterwards (width, rgb; None without screenshot) and the left channel of what was heard."""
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
        # The press arrives while the game still loads, so that it waits in the queue for the first frame,
        # the one that places the first monster. The button stays down until that frame is shown: a release
        # in the same queue would take the press back.
        display.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        assert not swaps(folder), "the game showed a frame before the press arrived"
        deadline = time.monotonic() + 20
        while not swaps(folder) and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.05)
        assert swaps(folder), f"no frame shown: {proc.poll()}"
        time.sleep(0.5)
        display.xdotool("mouseup", "1")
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
    pixel inside the band hits, one at the scaled left edge of the monster misses."""
    folder = game_folder()
    try:
        death = first_monster(os.path.join(folder, "data"))[2]
        for dx, hits in ((1, True), (0, False)):
            code, err, _, _, heard = click_at_first_monster(folder, dx, screen=(1920, 1080), screenshot=False)
            assert code == 0, f"exit code {code}\n{err}"
            assert heard_death(heard) == (death if hits else None), f"{dx} right of the edge: {heard_death(heard)}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_the_game_keeps_sixty_frames_a_second_and_ends_promptly_on_ctrl_c():
    """With vsync off the game still draws about 60 frames a second, the pace its timers count in; SIGINT
    ends it within a second with exit status 130."""
    folder = game_folder()
    try:
        with xvfb.Xvfb() as x:
            proc = start_game(x, folder, "--no-vsync")
            x.wait_for_window()
            deadline = time.monotonic() + 20
            while not swaps(folder) and time.monotonic() < deadline and proc.poll() is None:
                time.sleep(0.05)
            time.sleep(1)
            first, started = swaps(folder), time.monotonic()
            time.sleep(2)
            rate = (swaps(folder) - first) / (time.monotonic() - started)
            code, err, took = xvfb.end_by_signal(proc, signal.SIGINT)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    assert 30 < rate < 63, f"{rate:.1f} frames a second"
    assert code == 130 and "ended by SIGINT" in err, f"exit code {code}\n{err}"
    assert took is not None and took < 1, f"ended {took} s after the signal"


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
