#!/usr/bin/env bash
# Runs a test program on a private session bus with its own unlocked keyring, in a temporary
# home, so it never sees or touches the user's keyring and no prompt can appear.
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
  export XDG_CACHE_HOME="$root/home/.cache" XDG_STATE_HOME="$root/home/.local/state"
  export XDG_RUNTIME_DIR="$root/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY
  timeout 50 dbus-run-session -- bash "$0" --inside "$@"
  exit
fi
shift
# In the foreground, so this script owns the daemon and ends it; it reads the keyring password
# from standard input and creates the login keyring with it.
printf %s dreva-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null || true' EXIT
gdbus wait --session --timeout 10 org.freedesktop.secrets
"$@"
