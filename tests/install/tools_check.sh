#!/usr/bin/env bash
# Every program the tests and `make docs-shots` run comes from a package that
# scripts/setup installs, or from an essential one that every Debian system
# has. A test that starts calling a new program adds a row here and its
# package to scripts/setup; a program found under the right name but from
# another package (a `convert` that is not ImageMagick's) fails.
# usage: tools_check.sh SETUP_SCRIPT PYTHON
set -euo pipefail
setup=$1
python=$2

# program (a name looked up on the path, as the tests do, or the path they
# use) and the package that ships it, a pattern where the name has a version
tools="
xvfb-run xvfb
Xvfb xvfb
xauth xauth
xdotool xdotool
/usr/bin/convert imagemagick-[0-9.]+q16(hdri)?
$python python3\.[0-9]+-minimal
cmake cmake
ctest cmake
cpack cmake
ninja ninja-build
clang-format clang-format-[0-9]+
dpkg-deb dpkg
dpkg-shlibdeps dpkg-dev
desktop-file-validate desktop-file-utils
appstreamcli appstream
lintian lintian
man man-db
gzip gzip
diff diffutils
bash bash
"

fail=0
# The packages setup installs and everything they bring with them: the
# package that owns a program may be a dependency of the one named
# (imagemagick, python3).
needed=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $(bash "$setup" list) 2>/dev/null | grep -v '^ ' |
  sed 's/:.*//' | sort -u)
while read -r program package; do
  [[ -n $program ]] || continue
  path=$(command -v "$program" 2>/dev/null) || {
    echo "tools check: $program is not installed (Debian: $package)" >&2
    fail=1
    continue
  }
  real=$(readlink -f "$path")
  # Debian's merged /usr: the package database may list /bin for /usr/bin.
  owner=$(dpkg-query -S "$real" 2>/dev/null || dpkg-query -S "${real#/usr}" 2>/dev/null || true)
  owner=${owner%%:*}
  if ! [[ $owner =~ ^($package)$ ]]; then
    echo "tools check: $path ($real) comes from ${owner:-no package}, not $package" >&2
    fail=1
    continue
  fi
  essential=$(dpkg-query -W -f='${Essential}' "$owner" 2>/dev/null || true)
  if [[ $essential != yes ]] && ! grep -qx "$owner" <<<"$needed"; then
    echo "tools check: $owner (for $program) is not installed by $setup" >&2
    fail=1
  fi
done <<<"$tools"
((fail == 0)) || exit 1
echo "tools check: $(grep -c . <<<"$tools") programs, each from its package"
