"""afterglow-render as a tool: its command line, the files it writes, identical runs, and the video."""

import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "demo"))
import command_lines  # noqa: E402
import demo_pack  # noqa: E402
import xvfb  # noqa: E402

RENDER = os.path.join(demo_pack.BUILD, "afterglow-render")
FFMPEG = shutil.which("ffmpeg")


def render(*args, cwd=None):
    return subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=xvfb.scaled(300), cwd=cwd)


@xvfb.sanitizers("address")
def test_help_describes_both_forms_and_comes_anywhere_on_the_line():
    done = render("--help")
    assert done.returncode == 0, done.stderr
    assert "--at T[,T...]" in done.stdout and "--video OUT.mp4" in done.stdout, done.stdout
    command_lines.check_help_anywhere(RENDER, [
        (["--at", "900", "-o", "DIR", "--fps", "0"], "usage: afterglow-render"),
        (["--video", "OUT.mp4", "--size", "641x480"], "usage: afterglow-render"),
    ])


@xvfb.sanitizers("address")
def test_command_lines_and_their_exit_status():
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        missing = os.path.join(out, "nothing")
        command_lines.check_lines(RENDER, [
            ([], 2, "give either --at with -o, or --video"),
            (["--at", "900"], 2, "--at needs -o: the folder for the pictures"),
            (["--at", "900", "-o", "x", "--video", "y.mp4"], 2, "--at and --video cannot go together"),
            (["--at", "-5", "-o", "x"], 2, "--at takes different clock values such as 900 or 900,1500.5"),
            (["--at", "../../etc", "-o", "x"], 2, "--at takes"),
            (["--at", "1e3", "-o", "x"], 2, "not '1e3'"),
            (["--at", "900,900", "-o", "x"], 2, "--at takes different clock values"),
            (["--at", "900", "--at", "900", "-o", "x"], 2, "one frame is drawn for each"),
            (["--at", "3100,3200", "-o", "x"], 2, "only one --at value can be 3100 or later"),
            (["--at", "9", "--part", "3", "-o", "x"], 2, "--part takes a whole number from 1 to 2, not '3'"),
            (["--fps", "0", "--video", "y.mp4"], 2,
             "--fps takes a whole number of frames per second from 1 to 1000, not '0'"),
            (["--fps", "30.5", "--video", "y.mp4"], 2, "not '30.5'"),
            (["--size", "640", "--video", "y.mp4"], 2,
             "--size takes WxH with each side from 16 to 8192 pixels, such as 640x480, not '640'"),
            (["--size", "641x480", "--video", "y.mp4"], 2, "a video needs an even width and height"),
            (["--video", "y.mp4", "--part", "2"], 2, "--part needs --at"),
            (["--video", "y.mp4", "-o", "x"], 2, "-o needs --at"),
            (["--video", "y.mp4", "extra"], 2, "unexpected argument 'extra'"),
            (["--jobs", "0", "--video", "y.mp4"], 2, "--jobs takes a whole number of processes from 1 to 256, not '0'"),
            (["--jobs", "two", "--video", "y.mp4"], 2, "not 'two'"),
            (["--preset", "quick", "--video", "y.mp4"], 2, "--preset takes one of ultrafast, superfast, veryfast"),
            (["--memory", "lots", "--video", "y.mp4"], 2,
             "--memory takes an amount of memory of 1M or more, such as 512M, 1.5G or 2GiB, not 'lots'"),
            (["--memory", "512K", "--video", "y.mp4"], 2, "not '512K'"),
            (["--memory", "-1G", "--video", "y.mp4"], 2, "not '-1G'"),
            (["--at", "900", "-o", "x", "--preset", "fast"], 2, "--preset needs --video"),
            (["--bogus"], 2, "unknown option '--bogus'"),
            (["--data"], 2, "--data needs a value PACK"),
            (["--data", missing, "--at", "10", "-o", out], 1,
             "cannot play the data pack '" + missing + "': No such file or directory"),
            (["--data", out, "--at", "10", "-o", out], 1, "'" + out + "': it is not a regular file"),
            (["--version"], 0, "afterglow-render "),
        ])


@xvfb.sanitizers("address")
def test_a_file_that_is_no_pack_is_refused_with_one_message():
    """The pack is refused once its start-up reads it, after the stills' folder was made: the folders the run
    made are taken back, and a folder that was there stays."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        noise = os.path.join(out, "noise")
        with open(noise, "wb") as f:
            f.write(random.Random(3).randbytes(20000))
        two = os.path.join(out, "two")
        with open(two, "wb") as f:
            f.write(b"ab")
        jpeg = os.path.join(out, "picture.jpg")
        demo_pack.picture(jpeg, "red", 64, 48)
        for pack, reason in ((noise, "holds no archive: it has no archive marker after its 4-byte seed"),
                             (jpeg, "holds no archive: it has no archive marker"),
                             (two, "is 2 bytes long, too short to hold its 4-byte seed")):
            done = render("--data", pack, "--at", "10", "-o", os.path.join(out, "frames", "new"))
            assert done.returncode == 1, f"{pack}: exit {done.returncode}\n{done.stderr}"
            lines = done.stderr.splitlines()
            assert len(lines) == 1 and f"the data pack '{pack}' {reason}" in lines[0], f"{pack}: {done.stderr}"
            assert not os.path.exists(os.path.join(out, "frames")), f"{pack}: the folders made were left"
        kept = os.path.join(out, "kept")
        os.mkdir(kept)
        done = render("--data", noise, "--at", "10", "-o", kept)
        assert done.returncode == 1 and os.path.isdir(kept) and not os.listdir(kept), done.stderr


@xvfb.sanitizers("address")
def test_an_existing_video_is_replaced_only_when_told_and_never_another_file():
    """Told before anything is drawn: no progress line, no stream beside OUT."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        video, shot = os.path.join(out, "demo.mp4"), os.path.join(out, "shot.mp4")
        with open(video, "wb") as f:
            f.write(EARLIER_VIDEO)
        shutil.copy(os.path.join(demo_pack.BUILD, "content", "PIC00.JPG"), shot)
        files = {name: open(os.path.join(out, name), "rb").read() for name in os.listdir(out)}
        pack = demo_pack.cached()
        cases = [([video], f"'{video}' exists; --force (or -y) replaces it"),
                 ([shot, "--force"], "it holds a JPEG picture, not a video, and is never replaced"),
                 ([pack, "-y"], "it is the input file itself"),
                 ([os.path.join(out, "demo.jpg")], "but it would hold a video; name it .MP4"),
                 ([os.path.join(out, "none", "demo.mp4")], f"there is no folder '{out}/none' to write")]
        for args, message in cases:
            done = subprocess.run([RENDER, "--data", pack, "--size", "64x48", "--video", *args],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=xvfb.scaled(60))
            assert done.returncode == 1 and message in done.stderr, f"{args}: {done.stderr}"
            assert done.stderr.count("\n") == 1 and not done.stdout, f"{args}: drew first: {done.stderr}"
            assert {name: open(os.path.join(out, name), "rb").read() for name in os.listdir(out)} == files, args


def tree(folder):
    """Every file and folder under folder, with each file's bytes."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.join(root, name)] = None
        for name in files:
            path = os.path.join(root, name)
            regular = os.path.isfile(path) and not os.path.islink(path)
            found[path] = open(path, "rb").read() if regular else os.readlink(path) if os.path.islink(path) else None
    return found


def refused_before_drawing(args, message, cwd, env=None, launcher=()):
    """Runs the renderer on a small frame, which must end at once with the one line that says why. What was
    wrong, and what it said."""
    done = subprocess.run([*launcher, RENDER, "--size", "64x48", "--fps", "5", *args], cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, **(env or {})))
    wrong = []
    if done.returncode != 1 or message not in done.stderr:
        wrong.append(f"exit {done.returncode}, expected 1 and {message!r} in:\n{done.stderr}")
    elif done.stderr.count("\n") != 1 or done.stdout:
        wrong.append(f"said more than the reason, or drew first:\n{done.stdout}{done.stderr}")
    return wrong, done.stderr


@xvfb.sanitizers("address")
def test_a_render_never_writes_over_the_pack_it_plays():
    """The pack named as the video or as one of the stills, by its own path, by another path, by a symbolic
    and by a hard link: refused before anything is drawn, even with --force, and the pack stays whole."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        frames = os.path.join(out, "frames")
        os.mkdir(frames)
        pack = os.path.join(out, "self.mp4")
        shutil.copy(demo_pack.cached(), pack)
        os.link(pack, os.path.join(out, "linked.mp4"))
        os.symlink("self.mp4", os.path.join(out, "pointer.mp4"))
        os.link(pack, os.path.join(frames, "part1-100.png"))
        os.symlink("../self.mp4", os.path.join(frames, "part2-7.5.png"))
        before = tree(out)
        cases = [(["--video", "self.mp4", "-y"], "self.mp4: it is the input file itself"),
                 (["--video", os.path.join(frames, "..", "self.mp4"), "-y"], "it is the input file itself"),
                 (["--video", "linked.mp4", "--force"], "linked.mp4: it is the input file itself"),
                 (["--video", "pointer.mp4", "--force"], "pointer.mp4: it is the input file itself"),
                 (["--at", "50,100", "-o", "frames"], "frames/part1-100.png: it is the input file itself"),
                 (["--at", "7.5", "--part", "2", "-o", "./frames/"], "part2-7.5.png: it is the input file itself")]
        wrong = []
        for args, message in cases:
            problems, _ = refused_before_drawing(["--data", "self.mp4", *args], message, out)
            wrong += [f"{args}: {problem}" for problem in problems]
            if tree(out) != before:
                wrong.append(f"{args}: the files changed")
                break
    assert not wrong, "\n\n".join(wrong)


@xvfb.sanitizers("address")
def test_a_video_that_cannot_be_made_is_refused_before_drawing():
    """A name without the extension that tells ffmpeg the container, a container that cannot hold H.264 with
    AAC, a folder, a device, a named pipe, or no folder for the working files: one line at once, and nothing
    written anywhere."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        os.mkdir(os.path.join(out, "folder"))
        os.mkfifo(os.path.join(out, "pipe.mp4"))
        shutil.copy(demo_pack.cached(), os.path.join(out, "data"))
        before = tree(out)
        every = ".MP4, .M4V, .MKV, .MOV or .AVI"
        cases = [("noext", {}, "noext: ffmpeg tells the video's container from the name's extension, and it has "
                               "none; name it " + every),
                 ("demo.", {}, "and it has none"),
                 ("demo.webm", {}, "demo.webm: ffmpeg cannot put H.264 video with AAC sound in .WEBM; name it " + every),
                 ("demo.Final", {}, "in .FINAL; name it"),
                 ("demo.gif", {}, "demo.gif: its extension is another format's, but it would hold a video"),
                 ("demo.wav", {}, "demo.wav: its extension is another format's"),
                 ("folder", {}, "'folder' is a folder"),
                 ("/dev/null", {}, "cannot write a video to '/dev/null': it is a device"),
                 ("pipe.mp4", {}, "cannot write a video to 'pipe.mp4': it is a pipe"),
                 ("demo.mp4", {"TMPDIR": os.path.join(out, "nonexistent")},
                  f"cannot make a working folder in {out}/nonexistent (the folder TMPDIR names): No such file")]
        wrong = []
        for name, env, message in cases:
            problems, _ = refused_before_drawing(["--video", name], message, out, env)
            wrong += [f"{name}: {problem}" for problem in problems]
            if tree(out) != before:
                wrong.append(f"{name}: the files changed")
                break
        assert os.path.exists("/dev/null") and not os.path.isfile("/dev/null"), "/dev/null was replaced"
    assert not wrong, "\n\n".join(wrong)


@xvfb.sanitizers("address")
def test_paths_the_system_refuses_end_with_a_message_naming_them():
    """A symbolic link that loops, a name longer than 255 bytes, a path longer than 4096, a working folder that
    is gone: for the video and for the stills' folder, exit status 1 and the path named, and no folder made."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        os.symlink("loop", os.path.join(out, "loop"))
        long_name, long_path = "a" * 256, "/".join(["b" * 200] * 21)
        pack = demo_pack.cached()
        cases = [("loop/demo.mp4", "loop/frames", "loop", "Too many levels of symbolic links"),
                 (long_name + ".mp4", "new/" + long_name, long_name, "File name too long"),
                 (long_name + "/demo.mp4", long_name + "/frames", long_name, "File name too long"),
                 (long_path + "/demo.mp4", "new/" + long_path, "b" * 200, "File name too long")]
        wrong = []
        for video, folder, named, reason in cases:
            for args in (["--video", video], ["--at", "10", "-o", folder]):
                problems, said = refused_before_drawing(["--data", pack, *args], reason, out)
                if named not in said:
                    problems.append(f"the message does not name {named[:20]}...: {said}")
                wrong += [f"{args[0]} {args[-1][:40]}...: {problem}" for problem in problems]
                if sorted(os.listdir(out)) != ["loop"]:
                    wrong.append(f"{args[0]} {args[-1][:40]}...: left {os.listdir(out)}")
        gone = os.path.join(out, "gone")
        for args, named in ((["--video", "demo.mp4"], "demo.mp4"), (["--at", "10", "-o", "frames"], "frames")):
            os.mkdir(gone)
            problems, _ = refused_before_drawing(["--data", pack, *args], f"cannot tell where '{named}' is: the "
                                                 "working folder cannot be found", gone,
                                                 launcher=("sh", "-c", 'rmdir "$0" && exec "$@"', gone))
            wrong += [f"{args} in a removed folder: {problem}" for problem in problems]
    assert not wrong, "\n\n".join(wrong)


# A stand-in ffmpeg that misbehaves as FAKE_FFMPEG says, and notes in FAKE_PIDS every process it is or starts.
# The frames' encoders read the pipe; the sound's and the join write the file that ends their line.
STAND_IN_FFMPEG = r"""#!/bin/sh
echo $$ >> "$FAKE_PIDS"
for last; do :; done
out=${last#file:}
case " $* " in *" pipe:0 "*) role=frames ;; *" copy "*) role=join ;; *) role=sound ;; esac
case "$FAKE_FFMPEG:$role" in
closes-input:frames)
    exec 0<&-
    sleep 600 > /dev/null 2>&1 &
    echo $! >> "$FAKE_PIDS"
    wait ;;
keeps-a-child:frames)
    sleep 600 > /dev/null 2>&1 &
    echo $! >> "$FAKE_PIDS"
    cat > /dev/null
    wait ;;
writes-nothing:frames) cat > /dev/null ;;
writes-nothing:*) ;;
join-writes-nothing:frames) cat > /dev/null; printf frames > "$out" ;;
join-writes-nothing:sound) printf sound > "$out" ;;
esac
exit 0
"""


def stand_in_ffmpeg(folder):
    """A folder holding the stand-in as ffmpeg, to put first on the path."""
    stand_in = os.path.join(folder, "bin")
    os.mkdir(stand_in)
    with open(os.path.join(stand_in, "ffmpeg"), "w") as f:
        f.write(STAND_IN_FFMPEG)
    os.chmod(os.path.join(stand_in, "ffmpeg"), 0o755)
    return stand_in


def running_of(pids):
    """Those of the processes whose ids the file lists that still run (a zombie is done)."""
    with open(pids) as f:
        started = [int(pid) for pid in f.read().split()]
    running = []
    for pid in started:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    running.append(pid)
        except OSError:
            pass
    return running


@xvfb.sanitizers("address")
def test_an_ffmpeg_that_fails_its_work_fails_the_capture_and_none_is_left_running():
    """An encoder that closes its input but goes on running, one that takes every frame and ends well having
    written nothing, and a join that writes nothing: the capture fails with a message naming the video, no
    file is left beside it or in the working folder, and no encoder, nor anything one started, runs on."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        stand_in = stand_in_ffmpeg(out)
        videos, temporary = os.path.join(out, "videos"), os.path.join(out, "tmp")
        cases = [("closes-input", "ffmpeg stopped taking frames"),
                 ("writes-nothing", "ffmpeg ended well but wrote nothing of the frames"),
                 ("join-writes-nothing", "ffmpeg ended well but wrote nothing of the video")]
        wrong = []
        for behaviour, message in cases:
            os.mkdir(videos)
            os.mkdir(temporary)
            pids = os.path.join(out, behaviour + ".pids")
            video = os.path.join(videos, "demo.mp4")
            done = subprocess.run([RENDER, "--data", demo_pack.cached(), "--fps", "5", "--size", "96x72", "--jobs",
                                   "2", "--video", video], capture_output=True, text=True, timeout=120,
                                  env=dict(os.environ, PATH=stand_in + os.pathsep + os.environ["PATH"],
                                           FAKE_FFMPEG=behaviour, FAKE_PIDS=pids, TMPDIR=temporary))
            if done.returncode != 1 or f"{video}: {message}" not in done.stderr:
                wrong.append(f"{behaviour}: exit {done.returncode}, expected 1 and {message!r} in:\n{done.stderr}")
            if os.listdir(videos) or os.listdir(temporary):
                wrong.append(f"{behaviour}: left {os.listdir(videos)} beside the video, {os.listdir(temporary)} "
                             "in the working folder")
            running = running_of(pids)
            if running:
                wrong.append(f"{behaviour}: still running: {running}")
                for pid in running:
                    os.kill(pid, signal.SIGKILL)
            shutil.rmtree(videos)
            shutil.rmtree(temporary)
    assert not wrong, "\n\n".join(wrong)


def test_a_signal_during_a_capture_ends_what_the_encoders_started():
    """Ctrl+C while an encoder that started a process of its own is taking frames: the capture ends with 130
    and nothing the encoder started runs on."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        stand_in = stand_in_ffmpeg(out)
        pids = os.path.join(out, "pids")
        proc = subprocess.Popen([RENDER, "--data", demo_pack.cached(), "--fps", "5", "--size", "96x72", "--video",
                                 os.path.join(out, "demo.mp4")], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=dict(os.environ, PATH=stand_in + os.pathsep + os.environ["PATH"],
                                         FAKE_FFMPEG="keeps-a-child", FAKE_PIDS=pids))
        # Each frames encoder writes its own id, then its child's.
        xvfb.wait_until(lambda: os.path.exists(pids) and len(open(pids).read().split()) >= 2,
                        "an encoder with a child of its own", 60, proc=proc)
        proc.send_signal(signal.SIGINT)
        try:
            proc.wait(timeout=xvfb.scaled(30))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        # What outlived the capture holds its standard error open: it goes before that is read.
        left = running_of(pids)
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        err = proc.stderr.read().decode()
        assert proc.returncode == 130 and "ended by SIGINT" in err, f"exit code {proc.returncode}: {err}"
        assert not left, f"still running after the capture ended: {left}"


@xvfb.sanitizers("address")
def test_a_time_past_the_part_says_where_the_part_ends():
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        done = render("--data", demo_pack.cached(), "--fps", "5", "--size", "64x48", "--at", "99999", "-o", out)
        assert done.returncode == 0, done.stderr
        assert "part 1 ends at 3100, so the frame at 99999 is its last one, which is black" in done.stderr, done.stderr
        assert os.listdir(out) == ["part1-99999.png"]


def test_stills_are_named_by_the_times_as_written_and_runs_are_identical():
    runs = []
    for _ in range(2):
        work = tempfile.TemporaryDirectory(prefix="afterglow-render-test-")
        out = work.name
        done = render("--data", demo_pack.cached(), "--at", "1500.5,450,900", "-o", os.path.join(out, "new"))
        assert done.returncode == 0, done.stderr
        files = sorted(os.listdir(os.path.join(out, "new")))
        assert files == ["part1-1500.5.png", "part1-450.png", "part1-900.png"], files
        assert "frames per second" in done.stderr, done.stderr
        runs.append([open(os.path.join(out, "new", f), "rb").read() for f in files])
        width, height, _ = xvfb.read_png(os.path.join(out, "new", files[0]))
        assert (width, height) == (640, 480)
        work.cleanup()
    assert runs[0] == runs[1], "two runs of the same frames differ"


def test_other_proportions_get_black_bars_around_the_picture():
    """At 900 the city scene opens with a white fade over the whole picture; at 320x180 the picture is
    240x180 from x = 40, at 240x320 it is 240x180 from y = 70, and the bars stay black."""
    for width, height in ((320, 180), (240, 320)):
        with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
            done = render("--data", demo_pack.cached(), "--size", f"{width}x{height}", "--at", "900", "-o", out)
            assert done.returncode == 0, done.stderr
            got_width, got_height, rgb = xvfb.read_png(os.path.join(out, "part1-900.png"))
        assert (got_width, got_height) == (width, height)
        left, top, w, h = xvfb.picture_rect(width, height)
        for y in range(height):
            for x in range(width):
                inside = left <= x < left + w and top <= y < top + h
                pixel = tuple(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])
                assert pixel == ((255, 255, 255) if inside else (0, 0, 0)), f"{width}x{height}: ({x}, {y}) is {pixel}"


@xvfb.sanitizers("address")
def test_stills_drawn_side_by_side_are_the_stills_drawn_in_order():
    """Each still of several processes is drawn after skipping the frames before it; one process draws them
    all. The times sit where a frame depends most on the ones before: the first frame, a spawn of the floating
    word and the frame after it, each scene's first frame, the breathing mesh, part one's black end, the switch
    to part two, the picture show's cycles, the strobe, the end title and the last frame. The frames are wider
    than 4:3, so that they have bars beside the picture."""
    stills = {"1": "0,400,405,900,2230,2600,3100", "2": "0,231,700,1500.5,2970,3100,3201"}
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        pictures = {}
        for jobs in ("1", "3"):
            for part, times in stills.items():
                folder = os.path.join(out, jobs)
                done = render("--data", demo_pack.cached(), "--size", "192x120", "--jobs", jobs, "--part", part,
                              "--at", times, "-o", folder)
                assert done.returncode == 0, done.stderr
            pictures[jobs] = {f: open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder)}
    assert len(pictures["1"]) == 14, sorted(pictures["1"])
    differ = sorted(f for f in pictures["1"] if pictures["1"][f] != pictures["3"].get(f))
    assert not differ, f"drawn side by side, these stills differ: {differ}"


def decoded_frames(video):
    """An MD5 sum of every decoded picture of the video, one line each."""
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-map", "0:v", "-f", "framemd5", "-"],
                          capture_output=True, text=True, timeout=xvfb.scaled(120), check=True)
    return [line for line in done.stdout.splitlines() if not line.startswith("#")]


def test_video_drawn_side_by_side_is_the_video_drawn_in_order():
    """Three processes take turns at runs of frames over the whole demo, so runs begin all over both parts;
    the decoded pictures, with bars beside the picture, match those of one process drawing every frame."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        frames = {}
        for jobs in ("1", "3"):
            video = os.path.join(out, f"jobs{jobs}.mp4")
            done = render("--data", demo_pack.cached(), "--fps", "10", "--size", "80x48", "--jobs", jobs,
                          "--video", video)
            assert done.returncode == 0, done.stderr
            frames[jobs] = decoded_frames(video)
    assert len(frames["1"]) > 1200, len(frames["1"])
    differ = [i for i, (a, b) in enumerate(zip(frames["1"], frames["3"])) if a != b]
    assert len(frames["1"]) == len(frames["3"]) and not differ, f"frames {differ[:10]} differ"


@xvfb.sanitizers("address", "thread")
def test_a_capture_within_a_tight_memory_budget_is_the_capture_drawn_in_order():
    """A budget with room for the encoders' frames and a few more: fewer processes draw, as said, into the
    few slots there are, and the pictures are those of one process drawing every frame in order."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        common = ["--data", demo_pack.cached(), "--fps", "2", "--size", "320x240"]
        refused = render(*common, "--memory", "1M", "--video", os.path.join(out, "none.mp4"))
        assert refused.returncode == 1, refused.stderr
        need = re.search(r"needs at least \d+ MiB for its frames \((\d+) held by the encoders and 3 drawn, "
                         r"of (\d+) KiB each\)", refused.stderr)
        assert need, refused.stderr
        # A frame of 4:2:0 YUV; the message rounds it up. The encoders' frames, the three the least holds and
        # six more: room for three processes' frames, whatever the encoders hold on this machine's cores.
        frame = 320 * 240 * 3 // 2
        assert int(need.group(2)) == -(-frame // 1024), need.group(0)
        tight = f"{(int(need.group(1)) + 3 + 6) * frame}"
        frames = {}
        for jobs, memory in (("1", []), ("4", ["--memory", tight])):
            video = os.path.join(out, f"jobs{jobs}.mp4")
            done = render(*common, "--jobs", jobs, *memory, "--video", video)
            assert done.returncode == 0, done.stderr
            frames[jobs] = decoded_frames(video)
        assert re.search(r"the frames of [1-3] of the 4 processes that would draw side by side fit", done.stderr), \
            done.stderr
    assert len(frames["1"]) > 200, len(frames["1"])
    assert frames["1"] == frames["4"], "frames drawn within the budget differ"


@xvfb.sanitizers("address")
def test_a_size_whose_frames_cannot_fit_is_refused_before_drawing():
    """The largest size the option accepts: its encoders' frames alone are over the default budget, and a
    budget as large as asked for is more than the machine has; each is said with the figure and nothing is
    drawn or written."""
    cases = [([], r"a video at 8192x8192 needs at least [\d.]+ GiB for its frames .* more than "
                  r"the [\d.]+ (GiB|MiB) that the memory budget allows by default")]
    # 64 processes drawing such frames take over 57 GiB, however few cores the encoders have; a machine with
    # that much free would rightly start drawing them.
    if available_gib() < 50:
        cases.append((["--memory", "1T", "--jobs", "64"], r"a video at 8192x8192 would take about [\d.]+ GiB of "
                                                          r"memory \(.*\), more than the [\d.]+ GiB available"))
    else:
        print(f"{available_gib():.0f} GiB available: the budget larger than the machine's memory is not tried")
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        video = os.path.join(out, "huge.mp4")
        for memory, said in cases:
            done = render("--data", demo_pack.cached(), "--size", "8192x8192", *memory, "--video", video)
            assert done.returncode == 1, done.stderr
            assert re.search(said, done.stderr), done.stderr
            assert "frames at" not in done.stderr and done.stdout == "", done.stderr
            assert os.listdir(out) == [], os.listdir(out)
        # Stills too: three frames drawn and written at a time are more than a budget of 2 MiB.
        done = render("--data", demo_pack.cached(), "--size", "1920x1080", "--memory", "2M", "--at", "1,2,3",
                      "-o", os.path.join(out, "stills"))
        assert done.returncode == 1, done.stderr
        assert re.search(r"stills at 1920x1080 need at least \d+ MiB for their frames \(3 drawn and written, "
                         r"of \d+ MiB each\), more than the 2 MiB that --memory allows", done.stderr), done.stderr
        assert os.listdir(out) == [], os.listdir(out)


def available_gib():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) / 2**20
    return 0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []  # ended meanwhile


def running(pid, program):
    """Whether the process runs that program and has not ended (a zombie no one reaped has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            ended = f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
        return not ended and os.readlink(f"/proc/{pid}/exe") == os.path.realpath(program)
    except OSError:
        return False


def descendants(pid):
    found = children(pid)
    for child in list(found):
        found += descendants(child)
    return found


def test_a_drawing_process_that_dies_stops_the_capture_with_its_name():
    """A process killed from outside (as by the kernel's out-of-memory killer) is named, the run fails, and
    the other processes end with it."""
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        proc = subprocess.Popen([RENDER, "--data", demo_pack.cached(), "--fps", "10", "--size", "64x48", "--jobs",
                                 "3", "--video", os.path.join(out, "demo.mp4")],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        def three_drawing():
            found = [c for c in children(proc.pid) if running(c, RENDER)]
            return found if len(found) >= 3 else None

        drawing = xvfb.wait_until(three_drawing, "three processes drawing", proc=proc, interval=0.01)
        assert len(drawing) == 3, f"processes drawing: {drawing}"
        os.kill(drawing[1], signal.SIGKILL)
        _, err = proc.communicate(timeout=xvfb.scaled(120))
    assert proc.returncode == 1, err
    assert "rendering process 2 of 3 was ended by signal 9" in err, err
    for pid in drawing:
        assert not running(pid, RENDER), f"process {pid} still runs"


@xvfb.sanitizers("address", "thread")
def test_video_holds_both_parts_with_their_sound():
    with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
        video = os.path.join(out, "demo.mp4")
        done = render("--data", demo_pack.cached(), "--fps", "10", "--size", "160x120", "--video", video)
        assert done.returncode == 0, done.stderr
        assert "2: frame" in done.stderr, "no progress shown"  # part 2, or parts 1 and 2 side by side
        assert os.listdir(out) == ["demo.mp4"], os.listdir(out)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", video],
                               capture_output=True, text=True, timeout=xvfb.scaled(60), check=True)
        times = [float(t) for t in frame_times(video)]
    info = json.loads(probe.stdout)
    kinds = sorted(s["codec_type"] for s in info["streams"])
    assert kinds == ["audio", "video"], kinds
    picture = next(s for s in info["streams"] if s["codec_type"] == "video")
    sound = next(s for s in info["streams"] if s["codec_type"] == "audio")
    assert (picture["width"], picture["height"]) == (160, 120)
    # Part one ends at 3100 units (62.0 s of its track), part two just after 3200 units (64.0 s).
    frames = int(picture["nb_frames"])
    assert 1255 <= frames <= 1265, f"{frames} frames"
    assert abs(float(sound["duration"]) - frames / 10) < 0.2, f"sound {sound['duration']} s, {frames} frames"
    # The parts are encoded side by side and joined: every frame at its own time, none twice, none missing.
    assert times == [k / 10 for k in range(frames)], \
        [(k, t) for k, t in enumerate(times) if abs(t - k / 10) > 1e-6][:5]


def frame_times(video):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time",
                           "-of", "default=nw=1:nk=1", video], capture_output=True, text=True,
                          timeout=xvfb.scaled(60), check=True)
    return done.stdout.split()


def test_video_into_folders_whose_names_need_quoting():
    """The parts' streams are joined through a list of their files, which names them in quotes; a name that
    cannot stand in it (a line break) gets one stream for both parts. Either way the whole video comes. The
    longest name a file can have (255 bytes) does too: the files made beside it have shorter names."""
    longest = "é" * 125 + "d.mp4"
    for name, file in (("it's here", "demo's.mp4"), ("two\nlines", "demo's.mp4"), ("longest", longest)):
        with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
            folder = os.path.join(out, name)
            os.mkdir(folder)
            video = os.path.join(folder, file)
            done = render("--data", demo_pack.cached(), "--fps", "5", "--size", "80x48", "--video", video)
            assert done.returncode == 0, f"{name!r}: {done.stderr}"
            assert os.listdir(folder) == [file], os.listdir(folder)
            times = frame_times(video)
            assert 625 <= len(times) <= 635, f"{name!r}: {len(times)} frames"


# The start of an MP4 file: what a video of an earlier run begins with.
EARLIER_VIDEO = b"\x00\x00\x00\x18ftypisom\x00\x00\x02\x00isomiso2 an earlier video"


@xvfb.sanitizers("address")
def test_an_interrupted_video_leaves_no_partial_file_and_no_working_folder():
    """SIGINT or SIGTERM while the video is being written: the run ends within a second with exit status 128
    + the signal's number, the streams being encoded beside it, the partial video and the working folder are
    gone, and an earlier video of that name is left as it was."""
    for number in (signal.SIGINT, signal.SIGTERM):
        with tempfile.TemporaryDirectory(prefix="afterglow-render-test-") as out:
            temporary = os.path.join(out, "tmp")
            os.mkdir(temporary)
            video = os.path.join(out, "demo.mp4")
            with open(video, "wb") as f:
                f.write(EARLIER_VIDEO)
            proc = subprocess.Popen([RENDER, "--data", demo_pack.cached(), "--fps", "10", "--size", "160x120",
                                     "--video", video, "--force"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    env=dict(os.environ, TMPDIR=temporary))
            def writing():
                partial = [name for name in os.listdir(out) if name.startswith(("demo.frames-", "demo.sound-"))]
                return any(os.path.getsize(os.path.join(out, name)) for name in partial)

            xvfb.wait_until(writing, "a stream being encoded", 60, proc=proc, interval=0.02)
            encoders = [pid for pid in descendants(proc.pid) if running(pid, FFMPEG)]
            assert encoders, "no encoder runs"
            code, err, took = xvfb.end_by_signal(proc, number)
            # An encoder still running would write again.
            assert not [pid for pid in encoders if running(pid, FFMPEG)], f"encoders left running: {encoders}"
            assert code == 128 + number, f"exit code {code}: {err}"
            # A second is what a user is promised; a sanitizer build or a loaded machine gets its factor on it.
            assert took is not None and took < xvfb.scaled(1), f"ended {took} s after {number.name}"
            assert sorted(os.listdir(out)) == ["demo.mp4", "tmp"], os.listdir(out)
            assert not os.listdir(temporary), f"the working folder was left: {os.listdir(temporary)}"
            with open(video, "rb") as f:
                assert f.read() == EARLIER_VIDEO


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
