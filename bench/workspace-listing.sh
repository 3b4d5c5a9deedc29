#!/usr/bin/env bash
# How long a dropped folder of many notes takes to show in the sidebar of the real window: the
# drop until every entry is in the file panel, and the session's listing alone (the time and
# summary of each file come from two host calls). Prints figures; never fails on them.
#   bash bench/workspace-listing.sh [BUILD_DIR] [FILES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
E2E_TIMEOUT=120
e2e_begin bench-workspace-listing "${1:-build}"
use_home listing
count=${2:-5000}
folder="$work/notes"
mkdir -p "$folder"
for i in $(seq "$count"); do printf '# Note %s\n\nbody\n' "$i" >"$folder/note-$i.md"; done
start_app "$exe" listing
wait_for_line "$app_err" 'page loaded'
for run in 1 2; do
  start=$(date +%s%N)
  command_app drop "{\"paths\":[$(js "$folder")],\"position\":{\"x\":20,\"y\":20}}" >/dev/null
  shown=$(page_until "document.querySelectorAll('.dreva-file-item').length === $count" \
    "document.querySelectorAll('.dreva-file-item').length")
  shown_ms=$((($(date +%s%N) - start) / 1000000))
  listing_ms=$(page_async "const t0 = performance.now(); await window.__DREVA_TEST_PAGE__.app.session.listWorkspaceFiles();
    return Math.round(performance.now() - t0);")
  echo "run $run: $shown of $count files shown $shown_ms ms after the drop; the listing alone $listing_ms ms (load $(cut -d' ' -f1 /proc/loadavg))"
done
