#!/usr/bin/env bash
# Installs the Debian packages Orvane builds and tests with. Quiet and quick
# when everything is already present; uses Debian's archive only.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libsqlite3-dev nlohmann-json3-dev libicu-dev libbrotli-dev libssl-dev uuid-dev
  libgtest-dev
  bubblewrap xdg-dbus-proxy xvfb xauth dbus dbus-x11 webkit2gtk-driver chromium xdotool
  fonts-noto-cjk
  nodejs npm
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# A machine that already carries node and npm outside Debian keeps them.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]}")
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
