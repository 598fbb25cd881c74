#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Dorvex needs. Idempotent; run as root.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-charts-dev qt6-serialport-dev libqt6sql6-odbc libqt6sql6-sqlite libqt6svg6
  libgl-dev libglx-dev libvulkan-dev libqt6opengl6-dev
  unixodbc unixodbc-dev odbc-postgresql tdsodbc libpq-dev
  libsqlcipher-dev libssl-dev sqlcipher libsodium-dev
  postgresql-15 postgresql-common postgresql-client-15
  libbenchmark-dev
  qt6-translations-l10n fonts-noto-cjk poppler-utils xvfb xauth imagemagick
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
