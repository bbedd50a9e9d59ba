#!/usr/bin/env bash
# Runs every test: host unit tests (CTest), a short fuzz run, the interface's
# unit tests, the browser and real-window tests, and the Debian packages.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
failed=()

step() {
  local name="$1"
  shift
  echo "== $name"
  if ! "$@"; then failed+=("$name"); fi
}

step "host unit tests" ctest --test-dir build/host --output-on-failure --timeout 300 -j2
step "fuzz (short)" scripts/fuzz.sh 20
step "interface unit tests" bash -c 'cd kiosk && npx vitest run --reporter=dot'
step "server tests" bash -c 'cd server && npx tsc --noEmit -p . && npx vitest run --reporter=dot'
step "browser and real-window tests" bash -c 'cd e2e && npm test'
step "Debian packages" scripts/package-test.sh

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all tests passed"
