#!/usr/bin/env bash
# Sets up a fresh machine, builds the program (release), makes the sample company on the first
# run and serves it: open the address it prints and sign in.
#
#   scripts/run.sh [serve options]      e.g. scripts/run.sh --port 8080
#
# The sample company lives in ./company-demo (CORVANE_COMPANY names another folder). Its
# administrator is ADM; the password is CORVANE_PASSWORD when set, otherwise a new one is
# made and shown once here. It is stored only as a salted hash: keep it, or make the company
# again: remove the folder and the card-data key its Company.ini names (CardKeyFile), which
# lies outside it (README.md gives the command).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program: the tests are built by scripts/test.sh.
scripts/build.sh release corvane
corvane=build/release/host/corvane
company=${CORVANE_COMPANY:-company-demo}

if [[ ! -f "$company/Company.ini" ]]; then
  shown=""
  password=${CORVANE_PASSWORD:-}
  if [[ -z "$password" ]]; then
    password=$(LC_ALL=C tr -dc 'A-HJ-NP-Za-km-z2-9' </dev/urandom | head -c 20 || true)
    shown=1
  fi
  # The password goes in on standard input, never on a command line others can read.
  printf '%s\n' "$password" | "$corvane" init "$company" --demo --password-stdin
  if [[ -n "$shown" ]]; then
    echo
    echo "  User:     ADM"
    echo "  Password: $password"
    echo "  (shown this once; it is stored only as a hash)"
    echo
  fi
  unset password
fi
exec "$corvane" serve "$company" "$@"
