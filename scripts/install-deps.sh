#!/usr/bin/env bash
# Installs what building, running and testing Quillory Editor needs on Debian 12.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6svg6 qt6-wayland qt6-gtk-platformtheme libgl-dev libxcb1-dev libx11-dev
          fonts-dejavu-core fonts-liberation)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils
             clang libclang-rt-14-dev libreoffice-writer-nogui abiword pandoc
             xdg-utils libfile-mimeinfo-perl desktop-file-utils shared-mime-info dpkg-dev file
             openbox libxcb-damage0-dev weston)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
