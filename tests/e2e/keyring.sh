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

echo "== a locked keyring holds up nothing at start-up; the AI reads the key when first used"
use_home locked
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
mkdir -p "$(dirname "$settings")"
printf '{"ai.enabled": true, "ai.endpoint": "https://ai.invalid/v1/chat/completions", "ai.model": "m"}' >"$settings"
# Inside the session: a key stored, then the collection locked, as after a log-in without unlock.
cat >"$work/locked.sh" <<'INSIDE'
printf %s sk-e2e-behind-the-lock | secret-tool store --label=key service app.dreva.markdown account ai.apiKey
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.Lock "['/org/freedesktop/secrets/collection/login']" >/dev/null
exec "$@"
INSIDE
start_app_with_keyring locked bash "$work/locked.sh" "$exe"
# The keyring asks for its password through the prompter, whose start the session bus logs.
prompter='org.gnome.keyring.SystemPrompter'
wait_for_line "$app_err" 'page loaded'
! grep -q "$prompter" "$app_err" || fail "start-up asked the keyring for the key"
json_check "$(page_until "document.querySelector('.dreva-statusbar')" "({
  loaded: document.getElementById('dreva-root').dataset.state,
  panes: ['.dreva-sidebar', '.dreva-editor .cm-content', '.dreva-preview', '.dreva-statusbar']
    .filter((s) => !document.querySelector(s)) })")" \
  'v.loaded === "loaded" && v.panes.length === 0' "the workbench with the keyring locked"
command_app menu '["文件","新建"]' >/dev/null
pass "the page, its panes, status bar and menu bar are up with the keyring locked, and nothing asked for the key"

page_async "const t = window.__DREVA_TEST_PAGE__;
  const runner = t.app.editor.editor.getView().state.facet(t.aiEdit.aiRunner);
  window.__aiAnswer = runner('polish', 'text', undefined, () => {}, new AbortController().signal)
    .then(() => 'answered', (error) => String(error)); return 'asked';" >/dev/null
wait_for_line "$app_err" "$prompter"
json_check "$(page_async "const t = window.__DREVA_TEST_PAGE__; t.editor.setMarkdown('typed while the prompt is up');
  return { text: t.editor.getMarkdown(), pending: await Promise.race([window.__aiAnswer, Promise.resolve('pending')]) };")" \
  'v.text === "typed while the prompt is up" && v.pending === "pending"' "the page while the key is being read"
# Dismissed as a user does: Escape in the prompt's window.
prompt=$(timeout "$E2E_TIMEOUT" xdotool search --sync --onlyvisible --class gcr-prompter | head -n1)
xdotool windowfocus --sync "$prompt" key Escape
answer=$(page_until "window.__aiAnswer.then(() => true)" "await window.__aiAnswer")
json_check "$answer" 'v.includes("无法从系统钥匙环读取 API Key")' "the AI request after the prompt was dismissed"
json_check "$(command_app dialogs)" \
  'v.some((d) => d.kind === "message" && d.message.startsWith("AI 请求失败: 无法从系统钥匙环读取 API Key"))' \
  "the message the AI showed"
pass "the first AI request read the key; dismissed, it said the key could not be read from the keyring"
destroy_from_page "window_destroy"
