#!/usr/bin/env python3
"""The layer check passes on the tree as it is and refuses each kind of forbidden include planted in a scratch copy.

    tests/layers/check_layers_test.py ROOT
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "check_layers.py")
SCANNED = ["src", "app", "tools", "tests", "bench", "fuzz"]
SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".inl")

# (file to plant in, include line, refused?, words the refusal must contain)
CASES = [
    ("src/platform/core/object.cpp", '#include "level/level_manager.hpp"', True,
     "(engine -> game level/): the engine knows neither"),
    ("src/platform/math/math.hpp", '#include "util/cfg/cfg.hpp"', True,
     "(engine -> library): the engine knows neither"),
    ("src/util/cfg/cfg_decoder.cpp", '#include "interface/ui_manager.hpp"', True,
     "(library -> game interface/): the utility library never includes the game"),
    ("src/util/lerp/linked_lerp.hpp", '#include "platform/physics/physics.hpp"', True,
     "(library -> engine): the utility library uses only the engine's value kinds"),
    ("src/world/worker.cpp", '#include "util/cfg/cfg.hpp"', True,
     "(game world/ -> library): the game is written against the engine only"),
    ("src/world/place_to_use.hpp", '#include "level/level_manager.hpp"', True,
     "(game world/ -> game level/): a world/ header includes a later game folder"),
    ("src/progress/records.hpp", '#include "services/sound_manager.hpp"', True,
     "(game progress/ -> game services/): a progress/ header includes a later game folder"),
    ("src/level/level_manager.cpp", '#include "game_components.hpp"', True,
     "(game level/ -> game): game folders do not include the registration list"),
    ("src/platform/render/camera.cpp", '#include "windowed/host.hpp"', True,
     "(engine -> app/): src/ includes only src/"),
    ("src/platform/render/camera.cpp", "#include <SDL.h>", True, "(SDL or GL): only the windowed host"),
    ("app/windowed/scene_view.cpp", "#include <GLES3/gl3.h>", True, "(SDL or GL): only the windowed host"),
    ("app/main.cpp", "#include <SDL2/SDL_video.h>", True, "(SDL or GL): only the windowed host"),
    ("app/autoplay/bot.cpp", '#include "windowed/controls.hpp"', True,
     "(app/ -> app/): the autoplay bot plays through the engine and the game only"),
    ("app/autoplay/bot.cpp", '#include "util/cfg/cfg.hpp"', True,
     "(app/ -> library): the autoplay bot plays through the engine and the game only"),
    ("app/autoplay/bot.cpp", "#include <SDL.h>", True, "(SDL or GL): only the windowed host"),
    # Allowed edges: a .cpp calls into a later game folder; a later header includes an earlier one; the library
    # logs; tests reach every layer.
    ("src/world/worker.cpp", '#include "level/level_manager.hpp"', False, ""),
    ("src/level/level_manager.hpp", '#include "world/worker.hpp"', False, ""),
    ("src/util/cfg/cfg_decoder.cpp", '#include "platform/system/log.hpp"', False, ""),
    ("tests/support/recorder.hpp", '#include "util/cfg/cfg.hpp"', False, ""),
    ("app/autoplay/bot.cpp", '#include "interface/ui_manager.hpp"', False, ""),
]
PLANT_AT = 3  # the planted include becomes this line of the file


def copy_sources(dest):
    for top in SCANNED:
        for dirpath, _, filenames in os.walk(os.path.join(ROOT, top)):
            for name in filenames:
                if name.endswith(SUFFIXES):
                    src = os.path.join(dirpath, name)
                    dst = os.path.join(dest, os.path.relpath(src, ROOT))
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copyfile(src, dst)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="layers-") as scratch:
        copy_sources(scratch)
        clean = run_check(scratch)
        if clean.returncode != 0:
            failures.append(f"the unchanged tree is refused:\n{clean.stdout}{clean.stderr}")
        for rel, line, refused, words in CASES:
            path = os.path.join(scratch, rel)
            if not os.path.isfile(path):
                failures.append(f"{rel}: the file to plant in is missing; update the case")
                continue
            with open(path, encoding="utf-8") as f:
                original = f.read()
            lines = original.splitlines(keepends=True)
            lines.insert(PLANT_AT - 1, line + "\n")
            with open(path, "w", encoding="utf-8") as f:
                f.writelines(lines)
            result = run_check(scratch)
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            where = f"{rel}:{PLANT_AT}:"
            if refused:
                ok = (result.returncode == 1 and where in result.stdout and words in result.stdout
                      and " -> " in result.stdout and len(result.stdout.splitlines()) == 1)
                if not ok:
                    failures.append(f"{rel} + {line}: expected one refusal at {where} naming \"{words}\", got "
                                    f"exit {result.returncode}:\n{result.stdout}{result.stderr}")
            elif result.returncode != 0:
                failures.append(f"{rel} + {line}: an allowed include is refused:\n{result.stdout}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(CASES)} planted includes, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
