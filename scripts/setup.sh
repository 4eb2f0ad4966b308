#!/usr/bin/env bash
# Installs the Debian packages the project needs, once. Safe to run again: it only
# asks apt for what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$here/packages.txt"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The browser tests drive Debian's chromium through playwright-core from the npm registry.
e2e="$here/../platform/web/e2e"
if [[ -f "$e2e/package-lock.json" && ! -d "$e2e/node_modules/playwright-core" ]] && command -v npm >/dev/null; then
  (cd "$e2e" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
