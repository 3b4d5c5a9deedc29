#!/usr/bin/env bash
# End-to-end run of the AI key through the real program and a real keyring: the program runs on a
# private session bus with its own unlocked keyring, the page's settings store writes and reads
# the key, and secret-tool on the same bus sees the entry. The key never lands in the settings
# file or in the program's output.
#   bash tests/e2e/keyring.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-keyring "${1:-build}"
use_home keyring

# An older version left a key in the clear in the settings file. Keys are put together in the
# page, so none crosses the control channel whole or comes back in an answer.
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
mkdir -p "$(dirname "$settings")"
old_key_parts="'sk', 'e2e', 'left', 'in', 'the', 'file'"
old_key='sk-e2e-left-in-the-file'
printf '{\n  "ai.apiKey": "%s",\n  "ui.theme": "github"\n}' "$old_key" >"$settings"

start_app_with_keyring keyring "$exe"
wait_for_line "$app_err" 'page loaded'

echo "== the key left in the settings file moves to the keyring"
json_check "$(page_async "const t = window.__DREVA_TEST_PAGE__; const config = new t.ConfigStore();
  await config.load();
  return { same: config.getItem('ai.apiKey') === [$old_key_parts].join('-'), theme: config.getItem('ui.theme') };")" \
  'v.same && v.theme === "github"' "the settings after the load"
[[ "$(keyring_lookup keyring)" == "$old_key" ]] || fail "the keyring does not hold the key from the file"
! grep -qF -- "$old_key" "$settings" || fail "the settings file still holds the key: $(cat "$settings")"
grep -q '"ui.theme": "github"' "$settings" || fail "the other settings were lost: $(cat "$settings")"
pass "the key in the settings file moved to the keyring and left the file; the other settings stayed"

echo "== a new key round-trips through the keyring"
key_parts="'sk', 'e2e', 'through', 'the', 'keyring'"
key='sk-e2e-through-the-keyring'
json_check "$(page_async "const t = window.__DREVA_TEST_PAGE__; const config = new t.ConfigStore();
  await config.load();
  await config.setMany({ 'ai.apiKey': [$key_parts].join('-'), 'editor.fontSize': 15 });
  const again = new t.ConfigStore(); await again.load();
  return { same: again.getItem('ai.apiKey') === [$key_parts].join('-'), size: again.getItem('editor.fontSize') };")" \
  'v.same && v.size === 15' "the key read back by a fresh settings store"
[[ "$(keyring_lookup keyring)" == "$key" ]] || fail "the keyring does not hold the new key"
! grep -qF -- "$key" "$settings" || fail "the settings file holds the key: $(cat "$settings")"
grep -q '"editor.fontSize": 15' "$settings" || fail "the other setting was not saved: $(cat "$settings")"
pass "a key set in the page is in the keyring, read back by a fresh store, and not in the settings file"

json_check "$(page_async "const t = window.__DREVA_TEST_PAGE__; const config = new t.ConfigStore();
  await config.load(); await config.setMany({ 'ai.apiKey': '' });
  const again = new t.ConfigStore(); await again.load(); return { key: again.getItem('ai.apiKey') };")" \
  'v.key === ""' "the key after clearing it"
[[ -z "$(keyring_lookup keyring)" ]] || fail "the keyring still holds an entry after the key was cleared"
pass "clearing the key deletes the keyring's entry"

destroy_from_page "window_destroy"
for secret in "$old_key" "$key"; do
  ! grep -qF -- "$secret" "$app_out" "$app_err" || fail "a key appears in the program's output"
  ! grep -rqF -- "$secret" "$HOME" || fail "a key is in the clear in a file: $(grep -rlF -- "$secret" "$HOME")"
done
pass "no key appears in the program's output or in the clear in any file of the run"
