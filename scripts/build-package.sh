#!/bin/bash
# Builds the Debian binary package as a distribution builds it: dpkg-buildpackage -us -uc -b
# on a clean copy of the source tree (in a git checkout the files git tracks or would track,
# as they are in the working tree; elsewhere every file but build/), so that nothing of an
# earlier build takes part. The .deb files, the .changes and the .buildinfo are left in
# OUT_DIR, the copy in OUT_DIR/crtcard-VERSION.
#
#     scripts/build-package.sh OUT_DIR [JOBS]
set -eu
out=$1
jobs=${2:-$(nproc)}
source=$(cd "$(dirname "$0")/.." && pwd)

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/crtcard-$version
rm -rf "$tree"
rm -f "$out"/crtcard_* "$out"/crtcard-dbgsym_*
mkdir "$tree"

if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A file deleted in the working tree but not yet in git is left out, as a commit would.
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            [ -e "$file" ] && printf '%s\0' "$file"
        done | tar --null -T - -cf -) | tar -xf - -C "$tree"
else
    (cd "$source" && tar --exclude=./build -cf - .) | tar -xf - -C "$tree"
fi

echo "crtcard: building the Debian package in $tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b)
echo "crtcard: the package is $(ls "$out"/crtcard_"${version}"_*.deb)"
