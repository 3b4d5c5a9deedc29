#!/usr/bin/env bash
# Opens the editor from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
exe="$build_dir/dreva-markdown"
if [[ ! -x "$exe" ]]; then
  echo "make run: the desktop window is not built yet (no host executable at $exe); the UI is built in dist/." >&2
  exit 1
fi
exec "$exe" "${@:2}"
