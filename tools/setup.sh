#!/usr/bin/env bash
# Installs every Debian package the build, the tests, our tools and the program use.
# Quick and silent when everything is present; runs apt-get update only when something is missing.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build pkg-config ccache lld lld-16
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libstb-dev fonts-dejavu-core
  libcurl4-openssl-dev libssl-dev zlib1g-dev openssl libcpp-httplib-dev
  libsqlite3-dev libpng-dev libjpeg62-turbo-dev
  xvfb xauth x11-apps libxtst6 imagemagick vorbis-tools sox librsvg2-bin
  valgrind python3
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
