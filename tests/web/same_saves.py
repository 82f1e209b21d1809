#!/usr/bin/env python3
"""The headless game under node against the native one, on the scripts of tests/data: the same save files where a
script's result does not hang on the exact path a character walks; elsewhere the same outcome (every walk arrives
or not alike, the same objects paid, coins within a path's worth of difference).

    same_saves.py NATIVE_DESKWORK NODE_DESKWORK_JS SOURCE_DIR
Exit 0 when all agree, 1 when one does not, 77 (skipped) when the native executable is missing."""
import json
import os
import subprocess
import sys
import tempfile

# (script, the data directory it starts from, a follow-up script on the same data or None, exact)
# "exact": the saves must be byte for byte the same. Scripts that walk characters along navigation paths
# (walk-to, helpers) are compared by outcome: the two builds' floating-point paths may part by a hair.
CASES = [
    ("first_minute.script", None, None, True),
    ("settings_korean.script", None, None, True),
    ("wheel_bonus.script", None, None, True),
    ("document_road.script", None, None, True),
    ("carry_documents.script", None, None, False),
    ("first_purchases.script", None, "after_restart.script", False),
    ("finish_level.script", "finish_level", None, False),
    ("two_helpers.script", "hiring_table", None, False),
    ("buy_level_2.script", "last_purchase", None, False),
    ("first_coins.script", "level_entry2", None, False),
    ("first_coins.script", "level_entry3", None, False),
]
COIN_TOLERANCE = 0.05  # of the native coins, at least 20


def run(program, data, script, src):
    args = [program, "--headless", "--data-dir", data, "--script", os.path.join(src, "tests/data", script)]
    r = subprocess.run(args, capture_output=True, text=True, timeout=600)
    return r.returncode, [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]


def play(program, case, src, root):
    script, seed, follow, _ = case
    data = tempfile.mkdtemp(dir=root)
    if seed:
        for name in os.listdir(os.path.join(src, "tests/data", seed)):
            with open(os.path.join(src, "tests/data", seed, name), "rb") as f, open(os.path.join(data, name), "wb") as o:
                o.write(f.read())
    codes, lines = [], []
    for s in [script] + ([follow] if follow else []):
        code, out = run(program, data, s, src)
        codes.append(code)
        lines += out
    files = {}
    for name in sorted(os.listdir(data)):
        with open(os.path.join(data, name), "rb") as f:
            files[name] = f.read()
    return codes, lines, files


def outcome(lines, files):
    """What a run achieved, without the path it took."""
    arrived = [(l["walk-to"], l["arrived"]) for l in lines if "walk-to" in l]
    saves = {}
    for name, text in files.items():
        if name.endswith(".json") and (name.startswith("PlayerData") or name.startswith("LevelData")):
            saves[name] = json.loads(text)
    return arrived, saves


def coins_close(a, b):
    return abs(a - b) <= max(20, COIN_TOLERANCE * abs(a))


def compare_saves(native, node, path=""):
    """Differences between two save trees; coins compared within the tolerance."""
    if isinstance(native, dict) and isinstance(node, dict):
        out = []
        for k in sorted(set(native) | set(node)):
            out += compare_saves(native.get(k), node.get(k), f"{path}.{k}")
        return out
    if isinstance(native, list) and isinstance(node, list) and len(native) == len(node):
        return [d for i, (a, b) in enumerate(zip(native, node)) for d in compare_saves(a, b, f"{path}[{i}]")]
    if "coin" in path.lower() and isinstance(native, (int, float)) and isinstance(node, (int, float)):
        return [] if coins_close(native, node) else [f"{path}: {native} against {node}"]
    if "time" in path.lower() or "date" in path.lower():
        return []  # the clock of each run
    return [] if native == node else [f"{path}: {native!r} against {node!r}"]


def main():
    native, node, src = sys.argv[1:4]
    if not os.access(native, os.X_OK):
        print(f"no native executable at {native}: build it first (./dev build)")
        return 77
    failed = 0
    with tempfile.TemporaryDirectory() as root:
        for case in CASES:
            name = case[0] + (f" from {case[1]}" if case[1] else "")
            a, b = play(native, case, src, root), play(node, case, src, root)
            problems = []
            if a[0] != b[0]:
                problems.append(f"exit codes {a[0]} against {b[0]}")
            if case[3]:
                if a[2] != b[2]:
                    problems.append("save files differ: " + ", ".join(
                        n for n in sorted(set(a[2]) | set(b[2])) if a[2].get(n) != b[2].get(n)))
            else:
                (arrivedA, savesA), (arrivedB, savesB) = outcome(a[1], a[2]), outcome(b[1], b[2])
                if arrivedA != arrivedB:
                    problems.append(f"walks {arrivedA} against {arrivedB}")
                if sorted(savesA) != sorted(savesB):
                    problems.append(f"save files {sorted(savesA)} against {sorted(savesB)}")
                problems += compare_saves(savesA, savesB)
                if a[2] == b[2]:
                    name += " (identical saves)"
            print(("FAIL " if problems else "ok   ") + name)
            for p in problems:
                print("       " + p)
            failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
