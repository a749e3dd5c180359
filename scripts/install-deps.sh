#!/usr/bin/env bash
# Installs every Debian 12 package the build, the programs and the tests need.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config make git clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libssl-dev openssl
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-common
  firebird3.0-server
  libxml2-dev libxslt1-dev
  libcurl4-openssl-dev
  libical-dev libxlsxwriter-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6charts6 libqt6opengl6-dev libgl-dev libvulkan-dev
  breeze-icon-theme libqt6svg6 qt6-l10n-tools
  xvfb xauth libxcb-keysyms1-dev libxcb-xtest0-dev
  qt6-multimedia-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: missing packages (${missing[*]}) and not root" >&2; exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# firebird3.0-server's postinst would start the system's server; the
# benchmark starts its own on a loopback port, and a system server owning
# the engine's lock folder can stand in the way of the embedded engine of
# the tests. So no service starts while installing (policy-rc.d), and the
# system one is stopped and disabled afterwards.
POLICY=/usr/sbin/policy-rc.d
OWN_POLICY=0
if [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null
  $SUDO chmod 755 "$POLICY"
  OWN_POLICY=1
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
[ $OWN_POLICY -eq 1 ] && $SUDO rm -f "$POLICY"
[ "${status:-0}" -eq 0 ] || exit "$status"
if [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now firebird3.0 >/dev/null 2>&1 || true
elif command -v service >/dev/null 2>&1; then
  $SUDO service firebird3.0 stop >/dev/null 2>&1 || true
  command -v update-rc.d >/dev/null 2>&1 && $SUDO update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
fi
