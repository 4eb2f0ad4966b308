#!/usr/bin/env bash
# Configures and builds one preset (default: release). Usage: scripts/build.sh [preset] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true
# ccache (used when installed) shares its cache between checkouts: paths below the checkout are
# hashed relative to it, and the build folder's own path is left out of the hash.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [[ ! -f "build/$preset/build.ninja" ]]; then
  echo "build: first build of the $preset preset: every file is compiled once (ninja counts them as it goes);"
  echo "build: later builds compile only what changed."
fi
cmake --preset "$preset" >/dev/null
if (($#)); then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
