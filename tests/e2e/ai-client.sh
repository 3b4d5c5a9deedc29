#!/usr/bin/env bash
# End-to-end run of the AI client in the page, through the program's own HTTP service, against a
# streaming server on the loopback: incremental delivery, the request on the wire, failures, and
# an abort that closes the connection; the overlay of the program's own AI command held by the
# keyboard, and a hunk of its answer taken by the keyboard. The key never reaches the program's
# output.
#   bash tests/e2e/ai-client.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-ai-client "${1:-build}"
use_home ai

start_http_server
start_app "$exe" ai
wait_for_line "$app_err" 'page loaded'
key=e2e-key-5f1c

# Starts a request of the page's AiClient to ENDPOINT; its deltas and its outcome stay in
# window.__ai (until(N): settles once N deltas have arrived).
start_request() {
  page_async "const T = window.__DREVA_TEST_PAGE__;
    const values = { 'ai.enabled': true, 'ai.provider': 'custom', 'ai.endpoint': '$1', 'ai.model': 'm',
      'ai.apiKey': '$key', 'ai.temperature': -1, 'ai.thinking': false };
    const ai = (window.__ai = { pieces: [], controller: new AbortController(), waits: [] });
    ai.until = (n) => new Promise((resolve) => (ai.pieces.length >= n ? resolve() : ai.waits.push([n, resolve])));
    const client = new T.AiClient({ getItem: (k) => values[k] ?? '' });
    ai.outcome = client.request('polish', '正文', undefined, (c, r) => { ai.pieces.push([c ?? null, r ?? null]);
      for (const [n, resolve] of ai.waits) if (ai.pieces.length >= n) resolve(); },
      ai.controller.signal).then((answer) => ({ answer }), (e) => ({ error: e.message, abort: e.name === 'AbortError' }));
    return 'started';" >/dev/null
}
outcome() { page_async "return { ...(await window.__ai.outcome), pieces: window.__ai.pieces };"; }

echo "== a streamed answer"
start_request "http://127.0.0.1:$port/chat?name=one"
json_check "$(page_async 'await window.__ai.until(2); return window.__ai.pieces;')" \
  'JSON.stringify(v) === JSON.stringify([[null, "想"], ["前", null]])' "the deltas before the release"
! grep -Fxq 'one sending second' "$http_log" || fail "the server sent the rest before the page saw the first delta"
release one >/dev/null
answered=$(outcome)
json_check "$answered" 'v.answer === "前中文" && v.pieces.length === 3 && v.pieces[2][0] === "中文"' "the answer"
grep -Fq "one request auth=Bearer $key {\"chat_template_kwargs\":{\"enable_thinking\":false},\"reasoning\":{\"enabled\":false},\"model\":\"m\"," \
  "$http_log" || fail "the request on the wire: $(cat "$http_log")"
pass "each delta reaches the page as it arrives, a character cut between chunks comes out whole ($answered)"

echo "== failures"
for row in \
  "status?code=401&size=600|v.error === '响应错误 HTTP 401\\n原始响应: ' + 'e'.repeat(500)" \
  "status?code=500&size=0|v.error === '响应错误 HTTP 500'" \
  "status?code=204&size=0|v.error === '响应错误: 流式响应缺少 body'"; do
  start_request "http://127.0.0.1:$port/${row%%|*}"
  json_check "$(outcome)" "${row#*|}" "the failure of ${row%%|*}"
done
start_request "http://example.com/v1/chat/completions"
json_check "$(outcome)" 'v.error.startsWith("网络连接失败: url not allowed")' "a URL outside the HTTP scope"
pass "error statuses, a missing body and a refused URL fail with their messages"

echo "== an abort after the first delta"
start_request "http://127.0.0.1:$port/chat?name=two"
page_async 'await window.__ai.until(1); window.__ai.controller.abort(); return "aborted";' >/dev/null
json_check "$(outcome)" 'v.abort === true && !v.error.startsWith("网络连接失败")' "the aborted request"
wait_for_server 'two closed early'
pass "an abort cancels the body and the server sees the connection close"

! grep -Fq "$key" "$app_out" "$app_err" || fail "the API key appears in the program's output"
pass "the API key is in no line of the program's output"
destroy_from_page "the end of the AI client run"

echo "== the overlay of a running edit and the keyboard"
# The program's own AI command on a selection, its answer held open by the server, keys pressed
# through X: Tab stays in the overlay, Escape ends the request, the editor has the keys again.
docs="$work/docs"
mkdir -p "$docs" "$XDG_DATA_HOME/app.dreva.markdown"
# Starts the program as NAME on the file FILE holding TEXT, its AI answers asked of the server
# with QUERY, and waits until the focused window's editor holds the text.
start_ai_run() {
  local name=$1 file=$2 text=$3 query=$4
  printf '%s' "$text" >"$file"
  printf '{ "ai.enabled": true, "ai.provider": "custom", "ai.model": "m", "ai.thinking": false, "ai.endpoint": "http://127.0.0.1:%s/answer?%s" }\n' \
    "$port" "$query" >"$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
  start_app "$exe" "$name" -- "$file"
  wait_for_line "$app_err" 'page loaded'
  window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$window_id"
  page_until "t.editor && t.editor.getMarkdown() === $(js "$text")" 'true' >/dev/null
}
start_ai_run overlay "$docs/note.md" $'one two\n' 'name=overlay&text=x'
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
  v.dispatch({ selection: { anchor: 4, head: 7 } }); return true;" >/dev/null
[[ "$(command_app menu '["AI", "智能润色"]')" == activated ]] || fail "AI > 智能润色 was not activated"
wait_for_server 'overlay answer asked'
MASK="document.querySelector('.dreva-ai-mask-global')"
page_until "$MASK?.contains(document.activeElement) && $MASK.textContent.includes('x')" 'true' >/dev/null
xdotool key --clearmodifiers Tab Tab Tab
held=$(page_until "$MASK?.contains(document.activeElement)" \
  "({ mask: !!$MASK, inside: !!$MASK?.contains(document.activeElement) })")
json_check "$held" 'v.mask && v.inside' "the focus after Tab in the overlay"
xdotool key --clearmodifiers Escape
wait_for_server 'overlay closed early'
xdotool type --delay 40 'X'
after=$(page_until "!$MASK && t.editor.getMarkdown().includes('X')" \
  "({ mask: !!$MASK, doc: t.editor.getMarkdown() })")
json_check "$after" '!v.mask && v.doc === "one X\n"' "the text after Escape and a key"
pass "Tab keeps the keys in the overlay of a running edit, Escape ends the request there, and the next key replaces the selection ($after)"
destroy_from_page "the end of the overlay run"

echo "== the hunks of a finished edit and the keyboard"
# The answer changes the first line: one hunk. Tab reaches its "接受" button; Return takes the
# hunk, and with its panel gone the keys typed next go into the editor, not into the page's body.
start_ai_run hunks "$docs/hunks.md" $'one\ntwo\n' 'name=hunks&text=ONE%0Atwo%0A'
page_async "window.__DREVA_TEST_PAGE__.editor.view.focus(); return true;" >/dev/null
[[ "$(command_app menu '["AI", "智能润色"]')" == activated ]] || fail "AI > 智能润色 was not activated"
wait_for_server 'hunks answer asked'
release hunks >/dev/null
ACCEPT="document.querySelector('.dreva-ai-hunk-actions .dreva-ai-diff-btn--accept')"
page_until "$ACCEPT && t.editor.view.hasFocus" 'true' >/dev/null
for _ in $(seq 20); do
  [[ "$(page_async "return document.activeElement === $ACCEPT;")" == true ]] && break
  xdotool key --clearmodifiers Tab
done
[[ "$(page_async "return document.activeElement === $ACCEPT;")" == true ]] || fail "Tab never reached the hunk's 接受"
xdotool key --clearmodifiers Return
xdotool type --delay 40 'Z'
taken=$(page_until "!$ACCEPT && t.editor.getMarkdown().includes('Z')" \
  "({ panels: document.querySelectorAll('.dreva-ai-hunk-actions').length, doc: t.editor.getMarkdown() })")
json_check "$taken" 'v.panels === 0 && v.doc.includes("Z") && v.doc.replace("Z", "") === "ONE\ntwo"' "the text after the hunk was taken by keyboard"
pass "Return on a hunk's 接受 reached by Tab takes it, and the next key goes into the editor ($taken)"
destroy_from_page "the end of the hunks run"
