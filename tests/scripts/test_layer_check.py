"""cmake/check_layers.cmake, the check every build runs before it compiles: on small trees of libraries
described as the build describes them, what it lets through and what it stops, naming the file."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

SOURCE = os.environ.get("AFTERGLOW_SOURCE") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# A tree of three layers and a tool: the bottom (src/base, its header owned by the folder's one library),
# a backend in src/platform behind a header of its own, a layer above both, and a tool beside another tool.
# The tool includes a media library of its own (libpng), which the platform does not stand for.
FILES = {
    "src/base/base.h": "#pragma once\n",
    "src/base/base.cpp": '#include "base/base.h"\n',
    "src/platform/window.h": "#pragma once\n",
    "src/platform/window_sdl.cpp": '#include "platform/window.h"\n#include "base/base.h"\n#include <SDL.h>\n',
    "src/top/top.h": '#pragma once\n#include "base/base.h"\n',
    "src/top/top.cpp": '#include "top/top.h"\n\n#include "platform/window.h"\n\n#include <vector>\n',
    "tools/pack/writer.h": "#pragma once\n",
    "tools/pack/writer.cpp": '#include "writer.h"\n',
    "tools/assets/main.cpp": '#include "writer.h"\n#include "top/top.h"\n#include <png.h>\n',
}

# name, folder, LIBS, sources, HEADERS ("*": the folder's own), CMake's type
LAYERS = [
    ("ag_base", "src/base", [], ["base.cpp"], "*", "STATIC_LIBRARY"),
    ("ag_window", "src/platform", [], [], ["window.h"], "INTERFACE_LIBRARY"),
    ("ag_window_sdl", "src/platform", ["ag_window", "ag_base", "SDL2::SDL2"], ["window_sdl.cpp"], [],
     "OBJECT_LIBRARY"),
    ("ag_top", "src/top", ["ag_base", "ag_window"], ["top.cpp"], "*", "STATIC_LIBRARY"),
    ("ag_packtools", "tools/pack", [], ["writer.cpp"], "*", "STATIC_LIBRARY"),
    ("assets-tool", "tools/assets", ["ag_packtools", "ag_top", "ag_window_sdl", "PNG::PNG"], ["main.cpp"], [],
     "EXECUTABLE"),
]


def check(changes=None, layers=None):
    """Runs the check over the tree with its files changed as given (None removes one) and the layers as given;
    its exit status and what it said."""
    root = tempfile.mkdtemp(prefix="layer-check-")
    try:
        files = dict(FILES, **(changes or {}))
        for path, text in files.items():
            if text is None:
                continue
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        lines = []
        for name, folder, libs, sources, headers, kind in layers or LAYERS:
            where = os.path.join(root, folder)
            owned = [os.path.join(where, "*")] if headers == "*" else [os.path.join(where, h) for h in headers]
            scanned = [os.path.join(where, s) for s in sources] + ([] if headers == "*" else owned)
            lines.append("|".join([name, folder, ",".join(libs), ",".join(scanned), ",".join(owned), kind]))
        description = os.path.join(root, "layers.txt")
        with open(description, "w") as out:
            out.write("\n".join(lines) + "\n")
        done = subprocess.run(["cmake", f"-DDESCRIPTION={description}", f"-DSOURCE_DIR={root}", "-P",
                               os.path.join(SOURCE, "cmake", "check_layers.cmake")],
                              capture_output=True, text=True, timeout=60 * xvfb.TIMEOUT_SCALE)
        return done.returncode, " ".join((done.stdout + done.stderr).split())
    finally:
        shutil.rmtree(root, ignore_errors=True)


def relisted(name, libs):
    return [(n, f, libs if n == name else l, s, h, k) for n, f, l, s, h, k in LAYERS]


def test_the_check_stops_what_is_not_listed_and_names_the_file():
    code, said = check()
    assert code == 0, f"the tree as it stands passes: {said}"
    cases = [
        ("a header of another library, unlisted",
         dict(changes={"src/base/base.cpp": '#include "base/base.h"\n#include "top/top.h"\n'}),
         "ag_base: base.cpp includes a header of ag_top, which its LIBS do not list"),
        ("a header that includes one, unlisted", dict(layers=relisted("ag_top", ["ag_window"])),
         "ag_top: top.h includes a header of ag_base, which its LIBS do not list"),
        ("a library listed but never included", dict(layers=relisted("ag_top", ["ag_base", "ag_window", "ag_packtools"])),
         "ag_top: its LIBS list ag_packtools, whose headers none of its files include"),
        ("a header of backends, listed but not included",
         dict(changes={"src/top/top.cpp": '#include "top/top.h"\n'}),
         "ag_top: its LIBS list ag_window, whose headers none of its files include"),
        ("a tool's header from another tool's folder, by its name alone",
         dict(layers=relisted("assets-tool", ["ag_top", "ag_window_sdl", "PNG::PNG"])),
         "assets-tool: main.cpp includes a header of ag_packtools, which its LIBS do not list"),
        ("a machine's library outside src/platform",
         dict(changes={"src/top/top.cpp": '#include "top/top.h"\n#include "platform/window.h"\n#include <SDL.h>\n'}),
         "ag_top: src/top/top.cpp includes <SDL.h>: only src/platform/ talks to the machine's libraries"),
        ("a machine's library in a tool's program",
         dict(changes={"tools/assets/main.cpp": '#include "writer.h"\n#include "top/top.h"\n#include <jpeglib.h>\n'}),
         "assets-tool: tools/assets/main.cpp includes <jpeglib.h>: only src/platform/ talks to the machine's libraries"),
        ("a machine's library in a tool's library",
         dict(changes={"tools/pack/writer.cpp": '#include "writer.h"\n#include <SDL.h>\n'}),
         "ag_packtools: tools/pack/writer.cpp includes <SDL.h>"),
        ("the browser's calls outside src/platform, as the web page's build has them",
         dict(changes={"src/top/top.cpp": '#include "top/top.h"\n#include "platform/window.h"\n'
                                          '#include <emscripten/html5.h>\n'}),
         "ag_top: src/top/top.cpp includes <emscripten/html5.h>"),
        ("dlopen outside src/platform",
         dict(changes={"src/base/base.cpp": '#include "base/base.h"\n#include <dlfcn.h>\n'}),
         "ag_base: src/base/base.cpp includes <dlfcn.h>"),
        ("a header no library declares",
         dict(changes={"src/platform/audio.h": "#pragma once\n",
                       "src/top/top.cpp": '#include "top/top.h"\n#include "platform/window.h"\n'
                                          '#include "platform/audio.h"\n'}),
         "ag_top: top.cpp includes platform/audio.h, which no library declares"),
        ("a header declared twice",
         dict(layers=LAYERS + [("ag_window2", "src/platform", [], [], ["window.h"], "INTERFACE_LIBRARY")]),
         "is declared by both ag_window and ag_window2"),
    ]
    wrong = []
    for what, arguments, expected in cases:
        code, said = check(**arguments)
        if code == 0 or expected not in said:
            wrong.append(f"{what}: exit {code}, expected {expected!r} in: {said}")
    assert not wrong, "\n".join(wrong)


if __name__ == "__main__":
    xvfb.run_tests(globals(), sys.argv)
