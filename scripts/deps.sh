#!/bin/sh
# Installs the Debian packages a make target needs: with apt-get when run as
# root, otherwise prints the exact line to run.
# Usage: scripts/deps.sh GROUP...   (build, test, bench, fuzz, lint, deb)
set -e
pkgs=""
for group in "$@"; do
  case "$group" in
    build) pkgs="$pkgs cmake make g++ pkg-config libncurses-dev libcairo2-dev libpaper-dev" ;;
    test)  pkgs="$pkgs libgtest-dev libgmock-dev tmux poppler-utils fonts-dejavu-core man-db groff-base strace"
           pkgs="$pkgs cups cups-client cups-filters"
           pkgs="$pkgs debhelper lintian bash-completion zsh" ;;
    deb)   pkgs="$pkgs debhelper dpkg-dev bash-completion" ;;
    bench) pkgs="$pkgs libbenchmark-dev sc nano python3 strace" ;;
    fuzz)  pkgs="$pkgs clang libclang-rt-14-dev" ;;
    lint)  pkgs="$pkgs clang-format clang-tidy" ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
