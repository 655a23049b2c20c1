#!/usr/bin/env bash
# make deb: the Debian package molvaren_VERSION_ARCH.deb, in OUTDIR (by
# default the build folder), from a build folder where the show, the tool
# and what an install holds are built (make build-dist).
# Usage: make-deb.sh [BUILD [OUTDIR]]
# The install rules put everything under /usr in a staging folder; man pages
# and the changelog are compressed as Debian wants them, the dependencies are
# the packages of the shared libraries both programs link (dpkg-shlibdeps),
# the version is the show's own --version. The package is written beside
# itself first and renamed into place when whole. DEB_MAINTAINER overrides the
# maintainer (by default the author of the source's last commit).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
outdir=$(cd "${2:-$build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
umask 022

version=$("$build/molvaren" --version | sed -n 's/^molvaren //p')
[ -n "$version" ] || { echo "make-deb: $build/molvaren --version gave no version" >&2; exit 1; }
arch=$(dpkg --print-architecture)
package="$outdir/molvaren_${version}_${arch}.deb"

stage=$(mktemp -d "$build/deb-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root="$stage/molvaren"
if ! DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >"$stage/install.log" 2>&1; then
    cat "$stage/install.log" >&2
    echo "make-deb: installing into the staging folder failed" >&2
    exit 1
fi

# The date of the source's last commit, so that the same source gives the
# same package.
if when=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$when" ]; then
    export SOURCE_DATE_EPOCH=$when
else
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)}
fi
maintainer=${DEB_MAINTAINER:-$(git -C "$source_dir" log -1 --format='%an <%ae>' 2>/dev/null || true)}
[ -n "$maintainer" ] || { echo "make-deb: no maintainer: set DEB_MAINTAINER='Name <address>'" >&2; exit 1; }
commit=$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null || echo unknown)

doc="$root/usr/share/doc/molvaren"
gzip -9n "$root"/usr/share/man/man*/*.[0-9] "$doc/README.md"
{
    printf 'molvaren (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Built from the source at commit %s.\n\n' "$commit"
    printf ' -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
cat >"$doc/copyright" <<TEXT
Molvaren: a self-running audiovisual show, its player, mixer, effects and
data set, made by its own tools.

The source this package was built from states no licence: it holds no
licence file and its README names none.
TEXT

# The libraries' packages, as dpkg-shlibdeps finds them for both programs
# (it reads the package's name from a control file of its own).
mkdir -p "$stage/debian" "$root/DEBIAN"
printf 'Source: molvaren\n\nPackage: molvaren\nArchitecture: any\n' >"$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O -e"$root/usr/bin/molvaren" -e"$root/usr/bin/molvaren-tool" 2>"$stage/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p') || { cat "$stage/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { cat "$stage/shlibdeps.log" >&2; echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
rm -rf "$stage/debian"
# The show is built for the SDL 1.2 compatibility layer (on SDL 2), whose
# package provides the old library's name: the dependency names the layer, so
# that apt does not pick the old library itself.
shim=$(dpkg-query -W -f='${Version}' libsdl1.2-compat-shim 2>/dev/null | sed 's/-[^-]*$//') ||
    { echo "make-deb: the SDL 1.2 compatibility layer (libsdl1.2-compat-shim) is not installed" >&2; exit 1; }
depends=$(sed "s/libsdl1\.2debian ([^)]*)/libsdl1.2-compat-shim (>= $shim)/" <<<"$depends")
grep -q 'libsdl1.2-compat-shim' <<<"$depends" ||
    { echo "make-deb: no SDL 1.2 library among the dependencies: $depends" >&2; exit 1; }

installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: molvaren
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: fonts-dejavu-core
Section: video
Priority: optional
Description: self-running audiovisual show with its own tracker music player
 Molvaren plays one piece of tracker music through its own module player
 and software mixer and, locked to where the music is, draws a fixed
 sequence of real-time greyscale effects in a 640 x 480 window: one-bit
 animations, blurs and zooming trails, a plasma, a tile mosaic, orbiting
 discs, a scrolling picture band and a closing picture.
 .
 The companion program molvaren-tool makes the data set (the font of its
 title picture comes from fonts-dejavu-core), checks, plays and renders
 modules and captures the show to files.
CONTROL
(cd "$root" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) \
    >"$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$package.part" >/dev/null
mv "$package.part" "$package"
echo "$package"
