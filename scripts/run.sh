#!/usr/bin/env bash
# The system's main job for `make run`.
set -euo pipefail
BUILD=${1:-build}
if [ ! -x "$BUILD/service/LinkService" ]; then
  echo "The build is complete, but no program runs yet: LinkService is not built in this version."
  exit 0
fi
