#!/usr/bin/env bash
# Installs what the build, the tests and the application need on a fresh Debian 12 machine.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libvlc-dev libvlccore-dev vlc-plugin-base libvlc-bin
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  liburiparser-dev nlohmann-json3-dev libicu-dev libpng-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gir1.2-gst-rtsp-server-1.0 python3-gst-1.0 python3-gi
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb libx11-dev libx11-xcb-dev libxcb-shm0-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (run as root): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # No vlc-plugin-video-output: with it a headless libVLC without video callbacks picks a
  # text-art output and crashes.
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
