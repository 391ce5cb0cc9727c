#!/usr/bin/env bash
# Sets up, builds (release) and makes the Debian package build/release/kestrova_<version>_amd64.deb,
# then checks it as the test command does (lintian, validators, the installed program's --version).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
rm -f build/release/kestrova_*.deb
cmake --workflow --preset package
shopt -s nullglob
packages=(build/release/kestrova_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "expected one package in build/release, found ${#packages[@]}" >&2
  exit 1
fi
bash tests/packaging/check_package.sh "${packages[0]}"
echo "Install it with: sudo apt install ./${packages[0]}"
