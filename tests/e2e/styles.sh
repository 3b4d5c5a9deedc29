#!/usr/bin/env bash
# The stylesheet in the real program's WebKitGTK view: the kitchen's computed-style table runs in
# the app page through WebDriver, so a property WebKitGTK knows only prefixed fails here.
#   bash tests/e2e/styles.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-styles "${1:-build}"
use_home styles

start_webdriver
timeout 600 node "$here/webdriver.mjs" "$driver_port" "$exe" "$here/styles-checks.mjs" "$output" ||
  { tail -n 20 "$driver_log"; fail "the computed-style table failed in WebKitGTK"; }
pass "the computed-style table holds in WebKitGTK"
