#!/usr/bin/env bash
# make web-dist: the page of make web (SITE, e.g. build/web/site) as one
# archive, BUILD/molvaren-web-VERSION.tar.gz, whose single top folder
# molvaren-web-VERSION holds index.html and everything it loads: unpacked
# into any static host's folder it is served as it is. Written beside itself
# first and renamed into place when whole.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
site=${2:-$build/web/site}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$site/index.html" ] || { echo "make-web-dist: $site/index.html is missing: build the page with make web" >&2; exit 1; }
[ -f "$site/data/tehas2.mod" ] || { echo "make-web-dist: $site/data holds no data set: build the page with make web" >&2; exit 1; }
version=$(sed -n 's/^project(molvaren VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "make-web-dist: no version in $source_dir/CMakeLists.txt" >&2; exit 1; }
name="molvaren-web-$version"
archive="$build/$name.tar.gz"
when=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
tar --sort=name --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX' --mtime="@$when" \
    --transform="s|^\\.|$name|" -C "$site" -czf "$archive.part" .
mv "$archive.part" "$archive"
echo "$archive"
