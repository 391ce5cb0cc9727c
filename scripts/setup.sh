#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian packages.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-positioning-dev
  qcoro-qt6-dev libgl-dev zlib1g-dev
  libbenchmark-dev
  python3 python3-fonttools python3-icalendar
  fonts-dejavu-core fonts-material-design-icons-iconfont
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  xvfb xauth dbus-x11 dbus-daemon
  poppler-utils
  # the end-to-end journeys: accessibility bus and its Python client, keyboard and pointer,
  # an independent orbit library for the N2YO stand-in
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi python3-dbus python3-pytest
  python3-skyfield python3-sgp4 xdotool openbox
  # Hamlib's network daemons with their dummy radio and rotator, for the radio control tests
  libhamlib-utils
  # the package and its checks
  dpkg-dev file desktop-file-utils appstream lintian
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
