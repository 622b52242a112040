#!/usr/bin/env bash
# Installs, through apt-get, whatever the build and the tests need and this
# machine lacks. Does nothing when everything is already there.
set -euo pipefail

packages=(
  make g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libabsl-dev libbenchmark-dev
  libboost-math-dev libtbb-dev
  libxxhash-dev libmurmurhash-dev libwyhash-dev libfarmhash-dev libmetrohash-dev
  libhighwayhash-dev libsodium-dev zlib1g-dev libisal-dev
  qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
  clang-format-14 clang-14 clang-tidy-14
  # libFuzzer and the sanitizers' runtimes for Clang (make fuzz); llvm-cov and
  # llvm-profdata (make coverage).
  libclang-rt-14-dev llvm-14
  # useradd and runuser: CI runs the tests again as a user without privileges.
  passwd util-linux
  xvfb xauth
  chromium libxml2-utils
  desktop-file-utils appstream help2man dpkg-dev fakeroot file man-db
  # /usr/share/dict/words: the dictionary the bit independence verdicts are
  # tested on.
  wamerican
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing packages (${missing[*]}) and no apt-get to install them." >&2
  exit 1
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
