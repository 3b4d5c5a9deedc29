#!/usr/bin/env bash
# Installs what is missing for `make run` (kind "run") or `make test` (kind "test"):
# Debian packages through apt-get, npm packages through `npm ci`.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-test}"

lists=(scripts/deps/apt-build.txt)
case "$kind" in
  run) lists+=(scripts/deps/apt-run.txt) ;;
  test) lists+=(scripts/deps/apt-run.txt scripts/deps/apt-test.txt) ;;
  build) ;;
  *) echo "install-deps: unknown kind '$kind'" >&2; exit 2 ;;
esac

missing=()
for list in "${lists[@]}"; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
  done < "$list"
done
# npm comes with the machine's Node.js set-up; Debian ships it as its own package.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci again only when the lock file's content changed since the last install (checkouts
# touch mtimes, so compare a hash, not dates).
stamp=node_modules/.dreva-lock-sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -d node_modules || ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
