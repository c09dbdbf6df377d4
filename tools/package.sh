#!/usr/bin/env bash
# Packs the built program (tools/build.sh) into build/velmorant-dashboard_<version>_amd64.deb: the
# program, its desktop entry, its icons in the hicolor theme and the licence.
set -euo pipefail
cd "$(dirname "$0")/.."

name=velmorant-dashboard
version=$(sed -n 's/^project(velmorant_dashboard VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
for f in build/$name build/icons/32x32.png build/icons/128x128.png build/icons/256x256.png; do
  [ -f "$f" ] || { echo "package.sh: $f is missing; run tools/build.sh first" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
install -D -m 0755 build/$name "$root/usr/bin/$name"
strip --strip-unneeded "$root/usr/bin/$name"
install -D -m 0644 core/bundle/$name.desktop "$root/usr/share/applications/$name.desktop"
for size in 32 128 256; do
  install -D -m 0644 build/icons/${size}x${size}.png "$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"
done
install -D -m 0644 LICENSE.txt "$root/usr/share/doc/$name/LICENSE.txt"

# The libraries the program links, as package dependencies.
mkdir -p "$stage/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O "root/usr/bin/$name" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: Brenquista
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: gstreamer1.0-plugins-good, gstreamer1.0-libav, xdg-utils
Section: video
Priority: optional
Homepage: https://www.brenquista.de
Description: Velmorant Dashboard - a live wall of widgets for studios
 One window with a docking grid of up to 32 live widgets: web pages, RSS and
 news feeds, weather, clock, video streams, an audio level meter, notes and a
 file viewer, with a headline ticker, presets, 17 themes and 7 languages.
CONTROL
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) > "$root/DEBIAN/md5sums"

out=build/${name}_${version}_${arch}.deb
dpkg-deb --root-owner-group --build "$root" "$out" > /dev/null
echo "$out"
