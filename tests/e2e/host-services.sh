#!/usr/bin/env bash
# End-to-end run of the host services behind the bridge, called on the wire as the page's
# transport calls them: files (raw-bytes writes and reads), paths, the private temporary
# folder, scripted dialogs, the window title, the settings store, the menu and the HTTP scope.
#   bash tests/e2e/host-services.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-host-services "${1:-build}"
use_home services

docs="$work/docs"
mkdir -p "$docs"
start_app "$exe" services
wait_for_line "$app_err" 'page loaded'
arm_probe
# A raw-bytes call: the bytes as the body, the rest of the record in the args header; the
# answer's bytes come back as a list of numbers.
page_async "window.__e2e.raw = async (name, args, bytes) => {
  const ipc = window.__DREVA_IPC__;
  const r = await fetch(ipc.path + name, { method: 'POST', body: bytes, headers: {
    'Dreva-Token': ipc.token, 'Content-Type': 'application/octet-stream',
    'Dreva-Args': encodeURIComponent(JSON.stringify(args)) } });
  return { status: r.status, type: r.headers.get('Content-Type'),
           bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };
}; return 'armed';" >/dev/null

echo "== files through the bridge"
doc="$docs/笔记 #1.md"
doc_js=$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$doc")
written=$(page_async "const bytes = new Uint8Array([0xEF, 0xBB, 0xBF, ...new TextEncoder().encode('# 标题\n')]);
  const w = await window.__e2e.raw('fs_write_text_file', { path: $doc_js }, bytes);
  const r = await window.__e2e.raw('fs_read_text_file', { path: $doc_js }, new Uint8Array());
  return { w: w.status, r: r.status, type: r.type, same: JSON.stringify(r.bytes) === JSON.stringify(Array.from(bytes)) };")
json_check "$written" 'v.w === 200 && v.r === 200 && v.same && v.type.startsWith("application/octet-stream")' "write and read back"
[[ "$(head -c 3 "$doc" | od -An -tx1 | tr -d ' ')" == "efbbbf" ]] || fail "the file on disk lost its BOM"
pass "a text file with a BOM is written and read back byte for byte ($written)"

plain="$docs/plain.md"
plain_js=$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$plain")
written=$(page_async "const bytes = new TextEncoder().encode('plain 文本\\n');
  const w = await window.__e2e.raw('fs_write_text_file', { path: $plain_js }, bytes);
  const r = await window.__e2e.raw('fs_read_text_file', { path: $plain_js }, new Uint8Array());
  return { w: w.status, r: r.status, same: JSON.stringify(r.bytes) === JSON.stringify(Array.from(bytes)) };")
json_check "$written" 'v.w === 200 && v.r === 200 && v.same' "write and read back without a BOM"
[[ "$(head -c 5 "$plain")" == "plain" ]] || fail "the file without a BOM changed on disk"
pass "a text file without a BOM is written and read back byte for byte"

# Saving through a symlinked document replaces the target and keeps the link.
mkdir -p "$docs/real"
printf 'old\n' > "$docs/real/target.md"
ln -s real/target.md "$docs/linked.md"
linked_js=$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$docs/linked.md")
json_check "$(page_async "const w = await window.__e2e.raw('fs_write_text_file', { path: $linked_js },
  new TextEncoder().encode('new\\n')); return { status: w.status };")" 'v.status === 200' "write through a link"
[[ -L "$docs/linked.md" ]] || fail "the write replaced the symlinked document with a file"
[[ "$(cat "$docs/real/target.md")" == "new" ]] || fail "the link's target did not get the new text"
pass "a write through a symlinked document keeps the link and writes its target"

# A folder holding a link to itself: the listing ends and shows the link as a link.
mkdir -p "$docs/loop"
ln -s . "$docs/loop/self"
json_check "$(host_call fs_read_dir "{path: $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$docs/loop")}")" \
  'v.status === 200 && JSON.parse(v.text).some((e) => e.name === "self" && e.isSymlink && !e.isDirectory)' \
  "a listing over a symlink loop"
pass "a folder listing finishes on a symlink loop"

json_check "$(host_call fs_stat "{path: $doc_js}")" \
  'v.status === 200 && JSON.parse(v.text).isFile && JSON.parse(v.text).size === 12' "fs_stat"
webview_data=$(find "$XDG_DATA_HOME" -maxdepth 2 -type d -name webview | head -n1)
[[ -n "$webview_data" ]] || fail "no web view data folder under $XDG_DATA_HOME"
json_check "$(host_call fs_read_dir "{path: $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$webview_data")}")" \
  'v.status === 400' "a listing of the web view's data"
ln -s "$webview_data" "$docs/into-webview"
for sneaky in "$docs/../$(basename "$docs")/into-webview" "$webview_data/../webview" "$docs/into-webview"; do
  json_check "$(host_call fs_read_dir "{path: $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$sneaky")}")" \
    'v.status === 400' "a listing of the web view's data through $sneaky"
done
pass "fs_stat answers; the web view's data folder is refused"

temp=$(host_call path_resolve_directory "{directory: 'temp'}")
json_check "$temp" 'v.status === 200' "path_resolve_directory temp"
temp_dir=$(node -e 'console.log(JSON.parse(JSON.parse(process.argv[1]).text))' "$temp")
[[ "$(stat -c %a "$temp_dir")" == 700 ]] || fail "the private temporary folder $temp_dir is not 0700"
pass "the temp folder is private to this run ($temp_dir)"

echo "== dialogs and the window"
command_app dialog-answer '"Yes"' >/dev/null
command_app dialog-answer '"/picked/a.md"' >/dev/null
json_check "$(host_call dialog_message "{message: 'Discard?', buttons: 'YesNo'}")" \
  'v.status === 200 && v.text === "\"Yes\""' "scripted question"
json_check "$(host_call dialog_open "{options: {filters: [{name: 'Markdown', extensions: ['md']}]}}")" \
  'v.status === 200 && v.text === "\"/picked/a.md\""' "scripted open dialog"
json_check "$(host_call dialog_save "{options: {}}")" 'v.status === 200 && v.text === "null"' "cancelled save"
pass "scripted dialog answers arrive in the page"

json_check "$(host_call window_set_title "{value: '• 笔记 #1.md — Dreva Markdown'}")" 'v.status === 200' "window_set_title"
json_check "$(command_app window)" 'v.title === "• 笔记 #1.md — Dreva Markdown"' "the GTK title"
json_check "$(host_call app_version '{}')" 'v.status === 200 && v.text === "\"0.1.7\""' "app_version"
json_check "$(host_call app_default_window_icon '{}')" 'v.status === 200 && Number.isInteger(JSON.parse(v.text))' "the icon resource"
pass "the page sets the GTK window title; version and icon resource answer"

echo "== settings store, menu and HTTP scope"
rid=$(host_call store_load "{path: 'dreva-config.json'}")
json_check "$rid" 'v.status === 200' "store_load"
rid=$(node -e 'console.log(JSON.parse(process.argv[1]).text)' "$rid")
json_check "$(host_call store_set "{rid: $rid, key: 'ui.theme', value: 'github'}")" 'v.status === 200' "store_set"
# No save call: the store opened without options saves itself shortly after the change.
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ -s "$settings" ]] && break
  sleep 0.1
done
[[ "$(cat "$settings")" == $'{\n  "ui.theme": "github"\n}' ]] || fail "settings file: $(cat "$settings" 2>&1)"
json_check "$(host_call store_set "{rid: $rid, key: 'editor.fontSize', value: 15}")" 'v.status === 200' "store_set"
json_check "$(host_call store_save "{rid: $rid}")" 'v.status === 200' "store_save"
[[ "$(cat "$settings")" == $'{\n  "ui.theme": "github",\n  "editor.fontSize": 15\n}' ]] ||
  fail "settings file after a save: $(cat "$settings" 2>&1)"
pass "the settings file is 2-space JSON after one set (saved by itself) and after a save"
# Closing a store's id keeps its change: a later load opens it again under a new id.
closed=$(page_async "const call = window.__e2e.call;
  const first = JSON.parse((await call('store_load', { path: 'e2e-closed.json' })).text);
  await call('store_set', { rid: first, key: 'kept', value: 1 });
  const close = await call('resources_close', { rid: first });
  const stale = await call('store_get', { rid: first, key: 'kept' });
  const again = JSON.parse((await call('store_load', { path: 'e2e-closed.json' })).text);
  const value = await call('store_get', { rid: again, key: 'kept' });
  return { first, again, close: close.status, stale: stale.status, value: JSON.parse(value.text) };")
json_check "$closed" 'v.close === 200 && v.stale === 400 && v.again !== v.first && v.value === 1' \
  "a store after resources_close"
pass "resources_close releases a store's id and keeps its change for the next load ($closed)"

menu=$(host_call menu_new "{kind: 'Menu', options: {items: [{text: '文件', items: [{text: '新建', action: 901, accelerator: 'CmdOrCtrl+N'}, {item: 'Separator'}, {item: 'Quit'}]}, {text: '编辑', items: [{item: 'Undo'}]}]}}")
json_check "$menu" 'v.status === 200' "menu_new"
json_check "$(host_call menu_set_as_app_menu "{rid: $(node -e 'console.log(JSON.parse(process.argv[1]).text)' "$menu")}")" \
  'v.status === 200' "menu_set_as_app_menu"
[[ "$(command_app menu '["文件", "新建"]')" == activated ]] || fail "the menu item was not activated"
pass "a menu from the page is installed as the window's menu bar; its item activates through GTK"

json_check "$(host_call http_fetch "{method: 'GET', url: 'http://example.com/', headers: [], body: null}")" \
  'v.status === 400 && v.text.includes("not allowed")' "plain http off the loopback"
pass "a non-loopback http URL is refused"

echo "== streaming HTTP through the program"
start_http_server
# Builds and sends a request from the page; the answer's head, with its body's id, stays in
# window.__e2e.head.
send_from_page() {
  page_async "const call = window.__e2e.call;
    const built = await call('http_fetch', { method: 'GET', url: '$1', headers: $2, body: null });
    if (built.status !== 200) return { built };
    const sent = await call('http_fetch_send', { rid: JSON.parse(built.text) });
    window.__e2e.head = sent.status === 200 ? JSON.parse(sent.text) : null;
    return { built: built.status, sent: sent.status, head: window.__e2e.head, error: sent.status === 200 ? '' : sent.text };"
}
# Reads chunks until the text read so far has the length of WANT (a chunk may come in parts),
# or the body ends or fails.
read_from_page() {
  page_async "let text = ''; let status = 200;
    while (status === 200 && text.length < $(printf '%s' "$1" | wc -c)) {
      const r = await window.__e2e.call('http_fetch_read_body', { rid: window.__e2e.head.rid });
      status = r.status; if (r.status !== 200 || r.text === '') break; text += r.text; }
    return { status, text };"
}
read_once() { page_async "return await window.__e2e.call('http_fetch_read_body', { rid: window.__e2e.head.rid });"; }

json_check "$(send_from_page "http://127.0.0.1:$port/stream?name=one" '[]')" \
  'v.built === 200 && v.sent === 200 && v.head.status === 200 && Number.isInteger(v.head.rid)' "a streamed request"
json_check "$(read_from_page 'first chunk;')" 'v.status === 200 && v.text === "first chunk;"' "the first chunk"
# The page holds the first chunk while the server still holds the second.
! grep -Fxq 'one sending second' "$http_log" || fail "the server sent its second chunk before the page read the first"
release one >/dev/null
wait_for_server 'one sending second'
json_check "$(read_from_page 'second chunk')" 'v.status === 200 && v.text === "second chunk"' "the second chunk"
json_check "$(read_once)" 'v.status === 200 && v.text === ""' "the end of the body"
pass "the page reads the first chunk before the server sends the second, then the second and the end"

json_check "$(send_from_page "http://127.0.0.1:$port/stream?name=two" '[]')" 'v.sent === 200' "a second streamed request"
json_check "$(read_from_page 'first chunk;')" 'v.status === 200 && v.text === "first chunk;"' "the first chunk of the second request"
# A read waits on the held chunk; cancelling the body ends it, and later reads find no body.
cancelled=$(page_async "const call = window.__e2e.call; const rid = window.__e2e.head.rid;
  const pending = call('http_fetch_read_body', { rid });
  await new Promise((r) => setTimeout(r, 300));
  const cancel = await call('http_fetch_cancel_body', { rid });
  const during = await pending;
  const after = await call('http_fetch_read_body', { rid });
  return { cancel: cancel.status, during, after };")
json_check "$cancelled" 'v.cancel === 200 && v.during.status === 400 && v.after.status === 400' "reads after a cancel"
wait_for_server 'two closed early'
pass "cancelling the body ends the pending read, later reads fail, and the connection is closed ($cancelled)"

echo "== redirects through the program"
json_check "$(send_from_page "http://127.0.0.1:$port/to-web" '[]')" \
  'v.built === 200 && v.sent === 400 && v.error.includes("not allowed") && v.error.includes("example.com")' \
  "a loopback redirect to plain http off the loopback"
pass "a redirect from the loopback to a non-loopback http URL is refused"
redirected=$(send_from_page "http://127.0.0.1:$port/to-other-origin" "[['Authorization', 'Bearer e2e-secret-token'], ['X-Kept', 'yes']]")
json_check "$redirected" "v.sent === 200 && v.head.status === 200 && v.head.url === 'http://127.0.0.1:$other_port/echo'" \
  "a redirect to another loopback origin"
echoed=$(page_async "const r = await window.__e2e.call('http_fetch_read_body', { rid: window.__e2e.head.rid }); return JSON.parse(r.text);")
json_check "$echoed" 'v.origin === "second" && v.headers["x-kept"] === "yes" && !("authorization" in v.headers)' \
  "the headers the other origin received"
! grep -q 'e2e-secret-token' "$http_log" || fail "the Authorization header reached the other origin: $(cat "$http_log")"
pass "a redirect to another loopback origin arrives without the Authorization header ($echoed)"
kill "$server_pid" 2>/dev/null || true
server_pid=""

json_check "$(host_call event_listen "{event: 'window-drag-drop', handler: 778}")" 'v.status === 200' "event_listen drop"
[[ "$(command_app drop '{"paths":["/tmp/a.md"],"position":{"x":10,"y":20}}')" == dropped ]] || fail "the synthetic drop"
pass "a synthetic file drop goes through the window's drop path"

echo "== the close request"
# A listener of the bridge's event registry (its callback id is one the page never made, so
# the event itself goes nowhere): the close button now asks the page instead of closing.
json_check "$(host_call event_listen "{event: 'window-close-requested', handler: 777}")" 'v.status === 200' "event_listen"
# The application listens as well: with unsaved text it asks, and No keeps the window.
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.dispatch({ changes: { from: 0, insert: 'unsaved' } }); return true;" >/dev/null
command_app dialog-answer '"No"' >/dev/null
watch_discard_answers
command_app close >/dev/null
# The page has its answer once the close request went through the question.
json_check "$(page_until 't.discardAnswers.length > 0' 't.discardAnswers')" 'v.length === 1 && v[0] === false' "the answer No"
kill -0 "$app_pid" 2>/dev/null || fail "the window closed although the page listens to the close request"
json_check "$(command_app window)" 'v.label === "main"' "the window after a vetoed close"
# A change whose auto-save has not run yet when the program ends is saved at the end. The page
# and its window go with the call, so nothing waits for its answer.
last_change="window.__e2e.call('store_set', { rid: $rid, key: 'ui.lastChange', value: 'at the end' })"
command_app eval "setTimeout(() => $last_change.then(() => window.__e2e.call('window_destroy', {})), 300); 'sent'" >/dev/null
expect_exit 0 "window_destroy"
[[ ! -e "$temp_dir" ]] || fail "the private temporary folder outlived the run"
grep -q '"ui.lastChange": "at the end"' "$settings" || fail "the change made just before the end was lost: $(cat "$settings")"
pass "a close request is vetoed while the page listens; window_destroy ends the run with status 0 and saves the pending change"

echo "== a corrupt settings file and a failed settings write"
# A run of its own, whose every settings write fails between its write and its rename.
use_home settings
settings="$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
# A store the page does not open itself (the page sets its own settings file aside when it is
# corrupt, see reliability.sh): the raw load's answer is checked here.
corrupt_store="$XDG_DATA_HOME/app.dreva.markdown/corrupt-store.json"
mkdir -p "$(dirname "$settings")"
printf '{\n  "ui.theme": "github",\n  "editor.fontSize": 1' >"$corrupt_store"
cp "$corrupt_store" "$work/corrupt.json"
start_app "$exe" settings DREVA_TEST_FAIL_SETTINGS_WRITE=1
# A settings file that cannot be written still loads; the application's start may fail later.
wait_for_line "$app_err" 'page loaded|failed to start'
arm_probe
corrupt=$(host_call store_load "{path: 'corrupt-store.json'}")
json_check "$corrupt" 'v.status === 400 && v.text.includes("corrupt-store.json") && v.text.includes("not valid JSON")' \
  "store_load of a corrupt file"
cmp -s "$corrupt_store" "$work/corrupt.json" || fail "the corrupt settings file changed on disk"
rm "$corrupt_store"
pass "a corrupt settings file fails the load with a clear message and stays byte for byte ($corrupt)"

printf '{\n  "ui.theme": "github"\n}' >"$settings"
cp "$settings" "$work/old.json"
rid=$(host_call store_load "{path: 'dreva-config.json'}")
json_check "$rid" 'v.status === 200' "store_load of the old file"
rid=$(node -e 'console.log(JSON.parse(process.argv[1]).text)' "$rid")
json_check "$(host_call store_set "{rid: $rid, key: 'ui.theme', value: 'night'}")" 'v.status === 200' "store_set"
saved=$(host_call store_save "{rid: $rid}")
json_check "$saved" 'v.status === 400 && v.text.includes("DREVA_TEST_FAIL_SETTINGS_WRITE")' "a save that fails before its rename"
cmp -s "$settings" "$work/old.json" || fail "the old settings file changed after a failed write: $(cat "$settings")"
json_check "$(host_call store_get "{rid: $rid, key: 'ui.theme'}")" 'v.status === 200 && JSON.parse(v.text) === "night"' \
  "the store after a failed save"
# The pending save flushed at the end fails the same way.
destroy_from_page "window_destroy after a failed save"
cmp -s "$settings" "$work/old.json" || fail "the old settings file changed at the end: $(cat "$settings")"
leftover=$(find "$(dirname "$settings")" -maxdepth 1 -type f ! -name dreva-config.json)
[[ -z "$leftover" ]] || fail "a failed write left files behind: $leftover"
pass "after failed writes the old settings file is intact and no temporary file is left ($saved)"

echo "== the credential store with no Secret Service reachable"
use_home no-bus
start_app_without_bus "$exe" no-bus
wait_for_line "$app_err" 'page loaded'
arm_probe
# The value is put together in the page, so it never crosses the control channel whole.
key_parts="'sk', 'e2e', 'never', 'echoed'"
key='sk-e2e-never-echoed'
credentials=$(page_async "const call = window.__e2e.call; const value = [$key_parts].join('-');
  const deleted = await call('credential_delete', {});
  const read = await call('credential_read', {});
  const written = await call('credential_write', { value });
  const after = await call('credential_read', {});
  return { deleted, read, written, after, leaked: written.text.includes(value) };")
json_check "$credentials" 'v.deleted.status === 200 && v.deleted.text === "null"' "credential_delete with no service"
json_check "$credentials" 'v.read.status === 200 && v.read.text === "null"' "credential_read with no service"
json_check "$credentials" 'v.written.status === 400 && v.written.text.length > 10 && !v.leaked' \
  "credential_write with no service"
json_check "$credentials" 'v.after.status === 200 && v.after.text === "null"' "credential_read after a failed write"
destroy_from_page "window_destroy with no session bus"
! grep -rqF -- "$key" "$app_out" "$app_err" || fail "the key appears in the program's output"
! grep -rqF -- "$key" "$HOME" || fail "the key was written to a file under $HOME: $(grep -rlF -- "$key" "$HOME")"
pass "with no Secret Service, a delete succeeds, a read answers null, a write fails without the key ($credentials); the key is in no output and no file"
