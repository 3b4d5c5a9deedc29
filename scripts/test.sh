#!/usr/bin/env bash
# Runs every test layer in turn; stops at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
# The end-to-end suites may run against another build of the same tree (make test: the one
# with AddressSanitizer).
e2e_dir="${E2E_BUILD_DIR:-$build_dir}"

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

# Runs the end-to-end suites named, E2E_JOBS (3) at a time: each has its own display, home and
# work folder. A suite's output goes to its log, printed whole when it ends; at the end the
# failed suites are listed and the run fails.
run_e2e_suites() {
  local dir=$1 logs="test-output/e2e-logs" jobs=${E2E_JOBS:-3}
  shift
  mkdir -p "$logs"
  local -A suite_of=() started=()
  local failed=() pid status
  finish_one() {
    status=0
    wait -n -p pid "${!suite_of[@]}" || status=$?
    local suite=${suite_of[$pid]}
    echo "== end-to-end tests: $suite (exit $status, $((SECONDS - started[$pid])) s)"
    unset "suite_of[$pid]" "started[$pid]"
    cat "$logs/$suite.log"
    ((status == 0)) || failed+=("$suite")
  }
  for suite in "$@"; do
    while ((${#suite_of[@]} >= jobs)); do finish_one; done
    bash "tests/e2e/$suite.sh" "$dir" >"$logs/$suite.log" 2>&1 &
    suite_of[$!]=$suite
    started[$!]=$SECONDS
  done
  while ((${#suite_of[@]} > 0)); do finish_one; done
  if ((${#failed[@]})); then
    # Each failed suite's last lines again, so that the end of the run says why.
    for suite in "${failed[@]}"; do
      echo "== end of the failed suite $suite"
      tail -n 15 "$logs/$suite.log"
    done
    echo "end-to-end suites failed: ${failed[*]}" >&2
    return 1
  fi
}

if [[ -f tests/e2e/run.sh && -x "$e2e_dir/dreva-markdown" ]]; then
  echo "== end-to-end tests (the real program under Xvfb, from $e2e_dir)"
  bash tests/e2e/run.sh "$e2e_dir"
  # The services' own runs: each starts its own display (and bus where it needs one). The
  # longest go first, so that the last to start is a short one.
  run_e2e_suites "$e2e_dir" reliability freeze app hostile menu-keys host-services styles preview \
    document-data upload drops export workbench file-dialogs services keyring ai-client
fi
