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

wanted=()
for list in "${lists[@]}"; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$list"
done
# One query for all of them: a built tree starts within seconds.
declare -A installed=()
while read -r pkg status; do
  [[ "$status" == "install ok installed" ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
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

# npm ci again only when the lock file changed since the last install.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
