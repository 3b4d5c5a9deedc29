#!/usr/bin/env bash
# Runs every test layer in turn; stops at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"

echo "== lint and types"
npm run --silent typecheck
npx eslint . && npx prettier --check .

echo "== unit tests (Vitest)"
npx vitest run --passWithNoTests

if [[ -d tests/conformance ]]; then
  echo "== CommonMark conformance"
  npm run --silent conformance
fi

if [[ -f "$build_dir/CTestTestfile.cmake" ]]; then
  echo "== host tests (CTest)"
  ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
fi

if [[ -f tests/browser/run.mjs ]]; then
  echo "== browser tests (headless Chromium)"
  node tests/browser/run.mjs
fi

if [[ -f tests/e2e/run.sh && -x "$build_dir/dreva-markdown" ]]; then
  echo "== end-to-end tests (the real program under Xvfb)"
  bash tests/e2e/run.sh "$build_dir"
  # The services' own runs: each starts its own display (and bus where it needs one).
  for suite in services host-services menu-keys keyring ai-client upload workbench preview hostile document-data app reliability styles export; do
    echo "== end-to-end tests: $suite"
    bash "tests/e2e/$suite.sh" "$build_dir"
  done
fi
