#!/usr/bin/env bash
# Checks the Debian package as a user's system meets it: its file list and fields, lintian (no
# error; warnings are listed), the desktop entry and AppStream data as installed, and the
# installed program started from a temporary root with --version.
# usage: check_package.sh --build <build folder>   makes the package from that build with cpack
#        check_package.sh <package.deb>             checks a package made already
set -euo pipefail

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: not a Debian system (no dpkg-deb)"
  exit 77
fi
for tool in cpack lintian desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; scripts/setup.sh installs it"
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

if [ "${1:-}" = "--build" ]; then
  if ! cpack -G DEB --config "$2/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
  fi
  deb=$(echo "$work"/out/*.deb)
else
  deb=$1
fi

fail() {
  echo "FAIL: $*"
  exit 1
}

version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "kestrova_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"

echo "== $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Recommends Installed-Size
# dpkg-shlibdeps worked out the libraries' packages.
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || fail "Depends does not name Qt's libraries"

echo "== files"
dpkg -c "$deb"
files=$(dpkg -c "$deb" | awk '{print $6}')
desktop=$(grep -E '^\./usr/share/applications/[^/]+\.desktop$' <<<"$files" || true)
[ "$(wc -w <<<"$desktop")" -eq 1 ] || fail "expected one desktop entry, found: ${desktop:-none}"
id=$(basename "$desktop" .desktop)
expected=(./usr/bin/kestrova "./usr/share/metainfo/$id.metainfo.xml" ./usr/share/man/man1/kestrova.1.gz
          ./usr/share/doc/kestrova/copyright ./usr/share/doc/kestrova/changelog.gz
          ./usr/share/doc/kestrova/user_manual.pdf ./usr/share/doc/kestrova/user_manual_dark.pdf
          "./usr/share/icons/hicolor/scalable/apps/$id.svg")
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done

echo "== lintian"
status=0
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || status=$?
lintian_out=$(grep -v "running with root privileges" <<<"$lintian_out" || true)
echo "${lintian_out:-no errors, no warnings}"
[ "$status" -eq 0 ] || fail "lintian reports errors"

echo "== installed into a temporary root"
root=$work/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
for size in 16 22 24 32 48 64 128 256 512; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x${size} icon is not a $size-pixel PNG"
done
answer=$(env KESTROVA_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen "$root/usr/bin/kestrova" --version) ||
  fail "the installed program did not answer --version"
echo "$answer"
[ "$(head -n 1 <<<"$answer")" = "Kestrova $version" ] || fail "the installed program is not version $version"

echo "ok: $(basename "$deb") checked in $((SECONDS - started)) s"
