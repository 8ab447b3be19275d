"""afterglow as installed: `cmake --install` into a fresh prefix, each program run from another, empty folder."""

import contextlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "game"))
import faults  # noqa: E402
import test_game  # noqa: E402
import xvfb  # noqa: E402

BUILD = os.environ.get("AFTERGLOW_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))


def build_settings():
    """The version and the install folders of the build, as scripts/package reads them."""
    settings = {}
    with open(os.path.join(BUILD, "package.conf")) as f:
        for line in f:
            match = re.match(r"(\w+)='(.*)'$", line.strip())
            if match:
                settings[match.group(1)] = match.group(2)
    return settings


SETTINGS = build_settings()
PROGRAM_FOLDERS = {"afterglow": "gamesdir", "afterglow-game": "gamesdir", "afterglow-pack": "toolsdir",
                   "afterglow-assets": "toolsdir", "afterglow-render": "toolsdir"}
MANUAL_PAGES = {"afterglow": 6, "afterglow-game": 6, "afterglow-pack": 1, "afterglow-assets": 1,
                "afterglow-render": 1}


@contextlib.contextmanager
def installed():
    """Installs the build under a fresh prefix and yields (prefix, an empty working folder)."""
    with tempfile.TemporaryDirectory(prefix="afterglow-prefix-") as prefix, \
            tempfile.TemporaryDirectory(prefix="afterglow-empty-") as empty:
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True,
                       timeout=xvfb.scaled(120))
        yield prefix, empty


def program(prefix, name):
    return os.path.join(prefix, SETTINGS[PROGRAM_FOLDERS[name]], name)


def png_header(path):
    """(width, height, colour type) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG"
    width, height, _, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, colour


def wait_for_screen(x, proc, looks_right, what, timeout=20):
    """Takes screenshots until looks_right(width, rgb) holds; fails if the program ends or the guard runs out."""
    def shown():
        width, _, rgb = x.screenshot()
        return looks_right(width, rgb)

    xvfb.wait_until(shown, f"the screen showing {what}", timeout, proc=proc, interval=0.2)


def near(rgb, offset, colour, tolerance=12):
    return all(abs(a - b) < tolerance for a, b in zip(rgb[offset:offset + 3], colour))


def test_afterglow_game_on_the_path_runs_the_game_beside_its_library():
    folder = test_game.game_folder()
    try:
        with installed() as (prefix, _):
            game_dir = os.path.join(prefix, SETTINGS["gamedir"])
            assert sorted(os.listdir(game_dir)) == ["afterglow-game", "afterglow-sfx.so"], os.listdir(game_dir)
            assert not os.path.exists(os.path.join(prefix, SETTINGS["gamesdir"], "afterglow-sfx.so"))
            with xvfb.Xvfb() as x:
                proc = xvfb.start(program(prefix, "afterglow-game"), x, folder)
                window = x.wait_for_window()
                # The game's backdrop fills the middle of the screen; the demo never shows it.
                wait_for_screen(x, proc, lambda width, rgb: near(rgb, (240 * width + 40) * 3, test_game.BACKDROP),
                                "the game's backdrop")
                x.wait_for_focus(window)
                x.key("Escape")
                code, _, err = xvfb.finish(proc, timeout=10)
                assert code == 0, f"exit code {code}\n{err}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_every_program_prints_the_one_version():
    expected = SETTINGS["version"]
    assert re.fullmatch(r"\d+\.\d+\.\d+", expected), expected
    with installed() as (prefix, empty):
        for name in PROGRAM_FOLDERS:
            done = subprocess.run([program(prefix, name), "--version"], cwd=empty, capture_output=True, text=True,
                                  timeout=xvfb.scaled(30))
            assert (done.returncode, done.stdout) == (0, f"{name} {expected}\n"), (name, done)


@xvfb.sanitizers("address")
def test_afterglow_plays_the_pack_of_the_working_folder_else_of_data_else_the_installed_one():
    # The marker pack's tracks are not MP3s, so the demo names them and ends at once by itself; the
    # installed default pack plays on until Escape.
    noise = random.Random(16).randbytes(20000)
    marker_entries = faults.replaced(faults.default_entries(), MUSIC_MP3=noise, MUSIC1_MP3=noise)
    with tempfile.TemporaryDirectory(prefix="afterglow-marker-") as marker, installed() as (prefix, empty):
        pack = faults.write_pack(marker, marker_entries)
        afterglow = program(prefix, "afterglow")
        cases = [
            ("from an empty folder, the installed pack", empty, [], False),
            ("--data PACK", empty, ["--data", pack], True),
            ("the working folder's data before the installed pack", marker, [], True),
        ]
        for what, cwd, args, marker_played in cases:
            run = faults.run(cwd, program=afterglow, args=args, escape_after_frames=None if marker_played else 60)
            assert run.code == 0 and run.escaped != marker_played, f"{what}: {run}"
            assert ("MUSIC.MP3: not an MP3 track" in run.err) == marker_played, f"{what}: {run}"


def desktop_entry(prefix, name):
    """The keys of an installed desktop entry."""
    with open(os.path.join(prefix, "share", "applications", name)) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


@xvfb.sanitizers("address")
def test_in_a_home_folder_a_data_that_is_no_pack_does_not_block_the_installed_program():
    """Desktops start programs in the home folder, where data is a common name. A folder named data there is
    passed over for the installed pack, with a line that says so, by afterglow and afterglow-render alike; a
    file named data is taken as the user's pack, and refused when it is none, but the desktop entry, which
    names the installed pack, plays that whatever the folder holds."""
    with installed() as (prefix, _), tempfile.TemporaryDirectory(prefix="afterglow-home-") as home:
        afterglow = program(prefix, "afterglow")
        installed_pack = os.path.join(os.path.realpath(prefix), SETTINGS["datadir"], "data")
        data = os.path.join(home, "data")
        os.mkdir(data)
        passed_over = (f"'data' in the working directory ({os.path.realpath(home)}) is a folder, not a data pack; "
                       f"playing the installed pack {installed_pack}")
        run = faults.run(home, program=afterglow, escape_after_frames=30)
        assert run.code == 0 and run.escaped and not run.boxes, f"a folder named data: {run}"
        assert f"afterglow: {passed_over}\n" in run.err, run.err
        done = subprocess.run([program(prefix, "afterglow-render"), "--size", "64x48", "--at", "1500", "-o", "stills"],
                              cwd=home, capture_output=True, text=True, timeout=120 * xvfb.TIMEOUT_SCALE)
        assert done.returncode == 0 and f"afterglow-render: {passed_over}\n" in done.stderr, done.stderr
        assert png_header(os.path.join(home, "stills", "part1-1500.png"))[:2] == (64, 48)

        os.rmdir(data)
        with open(data, "wb") as f:
            f.write(b"my own data, no pack\n" * 100)
        run = faults.run(home, program=afterglow)
        assert run.code == 1 and run.boxes == ["afterglow"], f"a file named data: {run}"
        assert "the data pack 'data' holds no archive" in run.err, run.err
        for entry, name in (("afterglow.desktop", "afterglow"), ("afterglow-game.desktop", "afterglow-game")):
            command = desktop_entry(prefix, entry)["Exec"].split()
            assert command == [name, "--installed-pack"], f"{entry}: Exec={command}"
        command = desktop_entry(prefix, "afterglow.desktop")["Exec"].split()
        run = faults.run(home, program=program(prefix, command[0]), args=command[1:], escape_after_frames=30)
        assert run.code == 0 and run.escaped and not run.boxes, f"the desktop entry's command: {run}"


@xvfb.sanitizers("address")
def test_the_games_messages_carry_its_own_name():
    with installed() as (prefix, empty):
        missing = os.path.join(empty, "no-such-pack")
        with xvfb.Xvfb() as x:
            proc = xvfb.start(program(prefix, "afterglow-game"), x, empty, ["--data", missing])
            assert x.close_message_box(proc, "afterglow-game"), "no message box titled afterglow-game"
            code, _, err = xvfb.finish(proc, timeout=10)
        assert code == 1 and f"afterglow-game: cannot open the data pack '{missing}'" in err, f"exit {code}: {err}"


@xvfb.sanitizers("address")
def test_a_missing_pack_is_named_with_every_place_tried():
    with installed() as (prefix, empty):
        installed_pack = os.path.join(os.path.realpath(prefix), SETTINGS["datadir"], "data")
        os.remove(installed_pack)
        missing = os.path.join(empty, "no-such-pack")
        cases = [
            ([], ["there is no 'data' in the working directory (%s)" % os.path.realpath(empty), installed_pack,
                  "--data PACK"]),
            (["--data", missing], ["cannot open the data pack '%s': No such file or directory" % missing]),
        ]
        for args, expected in cases:
            with xvfb.Xvfb() as x:
                proc = xvfb.start(program(prefix, "afterglow"), x, empty, args)
                x.close_message_box(proc, "afterglow")
                code, _, err = xvfb.finish(proc, timeout=10)
            assert code == 1, f"{args}: exit code {code}\n{err}"
            for text in expected:
                assert text in err, f"{args}: {text!r} is not in the message\n{err}"


@xvfb.sanitizers("address")
def test_afterglow_render_captures_the_installed_pack_from_any_folder():
    """Without --data, from a folder with no pack, it plays the installed one, as afterglow does; with that
    gone too, it names every place it looked."""
    with installed() as (prefix, empty):
        render = program(prefix, "afterglow-render")
        done = subprocess.run([render, "--size", "64x48", "--at", "1500", "-o", "stills"], cwd=empty,
                              capture_output=True, text=True, timeout=xvfb.scaled(120))
        assert done.returncode == 0, done.stderr
        assert png_header(os.path.join(empty, "stills", "part1-1500.png"))[:2] == (64, 48)
        installed_pack = os.path.join(os.path.realpath(prefix), SETTINGS["datadir"], "data")
        os.remove(installed_pack)
        done = subprocess.run([render, "--at", "1500", "-o", "stills"], cwd=empty, capture_output=True,
                              text=True, timeout=xvfb.scaled(60))
        assert done.returncode == 1, done.stderr
        for text in ("there is no 'data' in the working directory (%s)" % os.path.realpath(empty), installed_pack,
                     "--data PACK"):
            assert text in done.stderr, f"{text!r} is not in the message\n{done.stderr}"


def help_options(prefix, name, empty):
    """Every long option that the program's --help, and each of its commands' --help, names."""
    def help_text(*args):
        return subprocess.run([program(prefix, name), *args, "--help"], cwd=empty, capture_output=True, text=True,
                              timeout=xvfb.scaled(30)).stdout
    text = help_text()
    commands = {"afterglow-pack": ("build", "list", "extract", "verify"),
                "afterglow-assets": ("generate", "mesh", "picture", "track", "sound", "pack", "icons")}
    text += "".join(help_text(command) for command in commands.get(name, ()))
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))


def test_manual_pages_render_cleanly_with_every_option_and_their_sections():
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    with installed() as (prefix, empty):
        for name, section in MANUAL_PAGES.items():
            page = os.path.join(prefix, "share", "man", f"man{section}", f"{name}.{section}.gz")
            # The check lintian makes: groff's warnings about the page, with the output thrown away.
            checked = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], env=env,
                                     capture_output=True, text=True, timeout=xvfb.scaled(60))
            assert checked.returncode == 0 and not checked.stderr, (page, checked.stderr)
            text = subprocess.run(["man", "-l", page], env=dict(env, MAN_KEEP_FORMATTING=""), capture_output=True,
                                  text=True, timeout=xvfb.scaled(60), check=True).stdout
            text = re.sub(".\b", "", text)
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLE"):
                assert re.search(rf"^{heading}", text, re.M), f"{name}({section}) has no {heading} section"
            assert f"afterglow {SETTINGS['version']}" in text, f"{name}({section}) does not give the version"
            missing = help_options(prefix, name, empty) - set(re.findall(r"--[a-z][a-z-]*", text))
            assert not missing, f"{name}({section}) does not describe {sorted(missing)}"


def test_desktop_entries_metainfo_and_icons_validate_and_match_the_install():
    with installed() as (prefix, empty):
        applications = os.path.join(prefix, "share", "applications")
        entries = sorted(os.listdir(applications))
        assert entries == ["afterglow-game.desktop", "afterglow.desktop"], entries
        for entry in entries:
            path = os.path.join(applications, entry)
            done = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True,
                                  timeout=xvfb.scaled(30))
            assert done.returncode == 0 and not done.stdout.strip(), done.stdout
            keys = desktop_entry(prefix, entry)
            command = keys["Exec"].split()[0]
            assert os.access(program(prefix, command), os.X_OK), f"{entry}: Exec={keys['Exec']} is not installed"
            for size in (16, 22, 24, 32, 48, 64, 128, 256):
                icon = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                    keys["Icon"] + ".png")
                assert png_header(icon) == (size, size, 6), f"{icon}: not an RGBA PNG of {size}x{size}"

        metainfo_dir = os.path.join(prefix, "share", "metainfo")
        (metainfo,) = os.listdir(metainfo_dir)
        path = os.path.join(metainfo_dir, metainfo)
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path], capture_output=True,
                              text=True, timeout=xvfb.scaled(60))
        assert done.returncode == 0, done.stdout + done.stderr
        with open(path) as f:
            text = f.read()
        assert sorted(re.findall(r'<launchable type="desktop-id">(.*?)</launchable>', text)) == entries, text
        assert f'<release version="{SETTINGS["version"]}"' in text, text


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
