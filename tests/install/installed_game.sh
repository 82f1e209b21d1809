#!/usr/bin/env bash
# The installed game runs from its own files: installed to one prefix, moved to another, run from a folder that is
# neither, it finds its content beside the executable and never the source tree.
#   installed_game.sh prefix  CMAKE BUILD_DIR WINDOWED   (cmake --install into a temporary prefix)
#   installed_game.sh package CPACK BUILD_DIR WINDOWED   (cpack -G DEB, the package's list, then its files unpacked)
# Exits 77 (skipped) when the package tools are missing.
set -euo pipefail
mode=$1 tool=$2 build=$3 windowed=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case "$mode" in
    prefix)
        "$tool" --install "$build" --prefix "$work/stage" >/dev/null
        # Nothing may depend on the prefix it was installed to.
        mv "$work/stage" "$work/game"
        game=$work/game
        ;;
    package)
        command -v dpkg-deb >/dev/null || exit 77
        "$tool" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
            { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
        deb=$(ls "$work"/pkg/*.deb)
        dpkg-deb -c "$deb" >"$work/contents"
        want=(./usr/bin/deskwork ./usr/bin/cfgtool ./usr/share/deskwork/content/scenes/Level_0.json
            ./usr/share/deskwork/content/text/English.json ./usr/share/doc/deskwork/THIRD_PARTY.md)
        [ "$windowed" = ON ] && want+=(./usr/share/applications/deskwork.desktop
            ./usr/share/icons/hicolor/scalable/apps/deskwork.svg)
        for f in "${want[@]}"; do
            grep -q " $f\$" "$work/contents" || fail "the package does not hold $f"
        done
        depends=$(dpkg-deb -f "$deb" Depends)
        for d in libc6 libstdc++6; do
            [[ $depends == *"$d"* ]] || fail "the package does not depend on $d: $depends"
        done
        [ "$windowed" = ON ] && for d in libsdl2-2.0-0 fonts-dejavu-core; do
            [[ $depends == *"$d"* ]] || fail "the package does not depend on $d: $depends"
        done
        dpkg-deb -x "$deb" "$work/root"
        game=$work/root/usr
        ;;
    *) fail "unknown mode $mode" ;;
esac

mkdir "$work/elsewhere"
cd "$work/elsewhere"
for f in bin/deskwork bin/cfgtool share/deskwork/content/scenes/Level_0.json share/doc/deskwork/THIRD_PARTY.md; do
    [ -e "$game/$f" ] || fail "$f is not installed"
done

out=$("$game/bin/deskwork" --check-content) || fail "--check-content failed: $out"
[ "$out" = "deskwork: content at $game/share/deskwork/content is valid" ] ||
    fail "--check-content did not use the installed content: $out"

"$game/bin/deskwork" --headless --seconds 10 --data-dir "$work/data" >run.out 2>run.err ||
    { cat run.err >&2; fail "the headless run failed"; }
last=$(tail -n 1 run.out)
# A plain run ends with one line: the world's dump after its ten seconds (by then the launch scene has opened a level).
[[ $last == '{"scene":"Level_'*'","time":10.0,'* ]] || fail "the headless run did not end with the world's dump: ${last:0:200}"
[ -e "$work/data/PlayerData.json" ] || fail "the headless run saved nothing"

[ "$(printf 'name|3|box|' | "$game/bin/cfgtool" get name -)" = box ] || fail "the installed cfgtool failed"

# Without its content the installed game says so, rather than reaching for a source tree.
mv "$game/share/deskwork/content" "$game/share/deskwork/gone"
if "$game/bin/deskwork" --headless --seconds 1 --data-dir "$work/data" >/dev/null 2>run.err; then
    fail "the game ran without its content"
fi
grep -q "no content folder found" run.err || fail "no clear message without content: $(cat run.err)"
echo "installed game ($mode): ok"
