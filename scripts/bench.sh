#!/usr/bin/env bash
# Runs every benchmark program that the build made (bench/bench_*).
set -euo pipefail
BUILD=${1:-build}
found=0
for b in "$BUILD"/bench/bench_*; do
  # programs only: the build also leaves folders of that name (bench_*_autogen)
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ $found -eq 1 ] || echo "No benchmark is built yet."
