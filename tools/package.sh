#!/usr/bin/env bash
# Packs the built program (tools/build.sh) into build/velmorant-dashboard_<version>_amd64.deb: the
# program, its desktop entry, AppStream metadata and manual page, its icons in the hicolor theme,
# the licence, the machine-readable copyright file and the changelog.
set -euo pipefail
cd "$(dirname "$0")/.."

name=velmorant-dashboard
id=de.brenquista.velmorant.dashboard
maintainer='Brenquista <support@brenquista.de>'
version=$(sed -n 's/^project(velmorant_dashboard VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
# The release's date: the last commit's, so that the same tree packs the same files.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
for f in build/$name build/icons/32x32.png build/icons/128x128.png build/icons/256x256.png; do
  [ -f "$f" ] || { echo "package.sh: $f is missing; run tools/build.sh first" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
install -D -m 0755 build/$name "$root/usr/bin/$name"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$name"
install -D -m 0644 core/bundle/$name.desktop "$root/usr/share/applications/$name.desktop"
for size in 32 128 256; do
  install -D -m 0644 build/icons/${size}x${size}.png "$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"
done
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$epoch" +%F)/" core/bundle/$id.metainfo.xml |
  install -D -m 0644 /dev/stdin "$root/usr/share/metainfo/$id.metainfo.xml"
mkdir -p "$root/usr/share/man/man1"
gzip -9n < core/bundle/$name.1 > "$root/usr/share/man/man1/$name.1.gz"
doc=$root/usr/share/doc/$name
install -D -m 0644 LICENSE.txt "$doc/LICENSE.txt"
# The copyright file ends with the program's own licence, LICENSE.txt, as its last paragraph.
{
  cat core/bundle/copyright
  printf '\nLicense: LicenseRef-Velmorant-EULA\n'
  sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' LICENSE.txt
} > "$doc/copyright"
{
  printf '%s (%s) stable; urgency=medium\n\n  * Release %s.\n\n' "$name" "$version" "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$epoch")"
} | gzip -9n > "$doc/changelog.gz"
chmod 0644 "$root"/usr/share/man/man1/* "$doc"/*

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
Maintainer: $maintainer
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
