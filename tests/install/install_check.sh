#!/usr/bin/env bash
# Installs the build into a scratch prefix and plays the installed game from
# another folder, checks the desktop entry and the AppStream file, then
# builds the Debian package and runs the game from its files.
# usage: install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
id=city.siren.SirenCity

fail() { echo "install check: $*" >&2; exit 1; }
skip() { echo "install check: skipped: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/elsewhere" "$scratch/home"
# The check's own install must not take the place of the developer's in the
# manifest that `uninstall` reads.
manifest=$build/install_manifest.txt
if [[ -e $manifest ]]; then
  cp "$manifest" "$scratch/saved-manifest"
  trap 'mv "$scratch/saved-manifest" "$manifest"' EXIT
else
  trap 'rm -f "$manifest"' EXIT
fi
cmake --install "$build" --prefix "$scratch/usr" >/dev/null

# Nothing from the developer's environment or home may help the game along.
run() {
  (cd "$scratch/elsewhere" &&
    env -u SIREN_CONTENT_DIR HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
      XDG_STATE_HOME="$scratch/home/state" XDG_CONFIG_HOME="$scratch/home/config" \
      XDG_DATA_DIRS="${XDG_DIRS:-$scratch/nowhere}" "$@")
}

# The game reads its content beside its executable...
share=$scratch/usr/share
out=$(run "$scratch/usr/bin/siren-city" validate) || fail "installed validate failed: $out"
[[ $out == "$share/siren-city: "*"no problems" ]] || fail "validate checked the wrong folder: $out"
out=$(run "$scratch/usr/bin/siren-city" play --level 1 --data-dir "$scratch/data") ||
  fail "installed play --level 1 failed: $out"
[[ $out == *"level 1: complete"* ]] || fail "installed play --level 1 said: $out"

# ...or through XDG_DATA_DIRS when the executable is somewhere else.
mkdir -p "$scratch/moved/bin"
ln "$scratch/usr/bin/siren-city" "$scratch/moved/bin/" 2>/dev/null ||
  cp "$scratch/usr/bin/siren-city" "$scratch/moved/bin/"
out=$(XDG_DIRS="$scratch/nowhere:$share" run "$scratch/moved/bin/siren-city" validate) ||
  fail "validate through XDG_DATA_DIRS failed: $out"
[[ $out == "$share/siren-city: "* ]] || fail "validate through XDG_DATA_DIRS checked: $out"

[[ -s $scratch/usr/share/man/man6/siren-city.6.gz ]] || fail "no manual page siren-city.6.gz"
manual=$(zcat "$scratch/usr/share/man/man6/siren-city.6.gz")
# Every option of the help is in the manual page: both come from one table.
for option in $("$scratch/usr/bin/siren-city" play --help | grep -o -- '--[a-z-]*' | sort -u); do
  [[ $manual == *"${option//-/\\-}"* ]] || fail "the manual page does not list $option"
done
[[ -s $scratch/usr/share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon"

for size in 16 32 48 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ $(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "no PNG icon at $icon"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/$id.desktop" || fail "desktop entry is not valid"
else
  skip "desktop-file-validate not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$share/metainfo/$id.metainfo.xml" >"$scratch/appstream.log" ||
    { cat "$scratch/appstream.log"; fail "AppStream metadata is not valid"; }
else
  skip "appstreamcli not installed (appstream)"
fi

# uninstall takes back every file the install put in, and the game's folders.
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" ||
  { cat "$scratch/uninstall.log"; fail "the uninstall target failed"; }
left=$(find "$scratch/usr" -type f -o -type d -name 'siren-city*' | head -5)
[[ -z $left ]] || fail "uninstall left: $left"

if ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null ||
  ! command -v dpkg-shlibdeps >/dev/null; then
  skip "no cpack, dpkg-deb or dpkg-shlibdeps (cmake, dpkg-dev): no package built"
  exit 0
fi
# Fast compression: the check is of the contents, not the size.
(cd "$build" && cpack -G DEB -B "$scratch/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$scratch"/package/*.deb)
listing=$(dpkg-deb -c "$deb")
for file in ./usr/games/siren-city ./usr/share/applications/$id.desktop \
  ./usr/share/man/man6/siren-city.6.gz ./usr/share/doc/siren-city/copyright \
  ./usr/share/doc/siren-city/changelog.gz ./usr/share/icons/hicolor/scalable/apps/$id.svg \
  ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/$id.png \
  ./usr/share/icons/hicolor/16x16/apps/$id.png ./usr/share/siren-city/scenes/build-list.json; do
  grep -q " $file\$" <<<"$listing" || fail "the package has no $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libsdl2 libsqlite3 fonts-dejavu-core; do
  [[ $depends == *"$dep"* ]] || fail "the package does not depend on $dep: $depends"
done
dpkg-deb -x "$deb" "$scratch/root"
out=$(run "$scratch/root/usr/games/siren-city" validate) || fail "packaged validate failed: $out"
[[ $out == "$scratch/root/usr/share/siren-city: "*"no problems" ]] ||
  fail "packaged validate checked: $out"
# uninstall removed the manifest; cpack's install must not write one.
[[ -e $manifest ]] && fail "cpack wrote its own paths into $manifest"
echo "install check: installed, played, validated and packaged ($(basename "$deb"))"
