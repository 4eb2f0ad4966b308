#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with the sanitizers on and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
preset=${CRV_TEST_PRESET:-ci}
scripts/build.sh "$preset"
ctest --preset "$preset" "$@"
