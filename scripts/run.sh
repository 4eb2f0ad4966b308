#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
if [[ -x build/release/host/corvane ]]; then
  exec build/release/host/corvane serve "$@"
fi
echo "Corvane AR is built (build/release). The host program is not part of this build yet;"
echo "run scripts/test.sh to exercise what exists."
