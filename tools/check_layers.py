#!/usr/bin/env python3
"""Refuses includes that cross the project's layers the wrong way.

    tools/check_layers.py [ROOT]      (ROOT defaults to the folder above this script)

Reads every #include under src/, app/, tools/, tests/, bench/ and fuzz/ and prints one line per forbidden edge
("FILE:LINE: FROM -> TO (LAYER -> LAYER): why"), exiting 1 if there is any. The layers:

  engine   src/platform/   knows neither the game nor the utility library
  library  src/util/       the engine's value kinds, time and log only (ENGINE_FOR_LIBRARY below), never the game
  game     src/progress, services, world, level, interface, dressing, src/game_components.*: the engine only
  SDL, GL  only the windowed host's own files (SDL_GL_FILES below)

Between the game's folders, a header includes only headers of its own folder or of a folder before it in
GAME_ORDER; a class of a later folder appears in a header as a forward declaration, and its whole header is
included from the .cpp files that call it.
"""

import os
import re
import sys

GAME_ORDER = ["progress", "services", "world", "level", "interface", "dressing"]

# What the utility library may include of the engine: value kinds (handles, objects, math, materials, layout), time
# and log. A new entry here is a decision about the library's dependencies, not a fix for a failing check.
ENGINE_FOR_LIBRARY = {
    "platform/core/component.hpp",
    "platform/core/handle.hpp",
    "platform/core/object.hpp",
    "platform/math/float_text.hpp",
    "platform/math/math.hpp",
    "platform/render/material.hpp",
    "platform/render/renderer.hpp",
    "platform/system/clock.hpp",
    "platform/system/log.hpp",
    "platform/system/time_source.hpp",
    "platform/ui/layout_rect.hpp",
    "platform/ui/widgets.hpp",
}

SDL_GL_FILES = {"app/windowed/host.cpp", "app/windowed/gl_renderer.cpp"}
SDL_GL_HEADER = re.compile(r"^(SDL2?/|SDL[_.]|GL/|GLES\d?/|EGL/|KHR/|glad/|epoxy/)")

SCANNED = ["src", "app", "tools", "tests", "bench", "fuzz"]
# Where quoted includes are looked for, after the including file's own folder (the targets' include paths).
INCLUDE_ROOTS = ["src", "app", "tests", "bench", "fuzz", "tools"]
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(rel):
    """The layer of a path relative to ROOT: ("engine"|"library"|"game"|"other", game folder or None)."""
    parts = rel.split("/")
    if parts[0] != "src" or len(parts) < 2:
        return "other", None
    if parts[1] == "platform":
        return "engine", None
    if parts[1] == "util":
        return "library", None
    if parts[1] in GAME_ORDER:
        return "game", parts[1]
    if len(parts) == 2 and parts[1].startswith("game_components."):
        return "game", None  # the registration list sits above every game folder
    return "other", None


def layer_name(rel):
    layer, folder = layer_of(rel)
    if layer == "game" and folder:
        return f"game {folder}/"
    if layer == "other":
        return rel.split("/")[0] + "/"
    return layer


def resolve(root, including_dir, name):
    for base in [including_dir] + [os.path.join(root, r) for r in INCLUDE_ROOTS]:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def is_header(rel):
    return rel.endswith((".hpp", ".h", ".inl"))


def check_edge(src, dst):
    """Why the edge src -> dst (paths relative to ROOT) is forbidden, or None."""
    src_layer, src_folder = layer_of(src)
    dst_layer, dst_folder = layer_of(dst)
    if src.startswith("src/") and not dst.startswith("src/"):
        return "src/ includes only src/ (app, tests and tools sit above every library)"
    if src_layer == "engine" and dst_layer in ("game", "library"):
        return "the engine knows neither the game nor the utility library"
    if src_layer == "library" and dst_layer == "game":
        return "the utility library never includes the game"
    if src_layer == "library" and dst_layer == "engine":
        rel_to_src = dst[len("src/"):]
        if rel_to_src not in ENGINE_FOR_LIBRARY:
            return "the utility library uses only the engine's value kinds, time and log"
    if src_layer == "game" and dst_layer == "library":
        return "the game is written against the engine only"
    if src_layer == "game" and dst_layer == "game" and src_folder and dst_folder and src_folder != dst_folder:
        if is_header(src) and GAME_ORDER.index(dst_folder) > GAME_ORDER.index(src_folder):
            return (f"a {src_folder}/ header includes a later game folder ({' < '.join(GAME_ORDER)}); forward-declare "
                    f"the class and include its header from the .cpp")
    if src_layer == "game" and src_folder and dst == "src/game_components.hpp":
        return "game folders do not include the registration list"
    return None


def scan(root):
    problems = []
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and d != "corpus")
            for filename in sorted(filenames):
                if not filename.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, filename)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quote, name = m.groups()
                    if SDL_GL_HEADER.match(name) and rel not in SDL_GL_FILES:
                        problems.append(f"{rel}:{number}: {rel} -> <{name}> (SDL or GL): only the windowed host "
                                        f"({', '.join(sorted(SDL_GL_FILES))}) includes SDL or GL")
                        continue
                    if quote != '"':
                        continue
                    target = resolve(root, dirpath, name)
                    if target is None:
                        continue  # a third-party header found through a package's include path
                    why = check_edge(rel, target)
                    if why:
                        edge = f"{layer_name(rel)} -> {layer_name(target)}"
                        problems.append(f"{rel}:{number}: {rel} -> {target} ({edge}): {why}")
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"check_layers: {root} has no src/ folder; pass the project's root", file=sys.stderr)
        return 2
    problems = scan(root)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} forbidden include(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
