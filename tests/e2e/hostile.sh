#!/usr/bin/env bash
# The real program against what a hostile document could make the page do: replace the app page
# by about:blank (a clicked link, a meta refresh), or read local files through a local HTML file
# framed by a remote page.
#   bash tests/e2e/hostile.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-hostile "${1:-build}"

node "$here/other-origin.mjs" >"$work/other-origin.port" &
server_pid=$!
for _ in $(seq 50); do [[ -s "$work/other-origin.port" ]] && break; sleep 0.1; done
other_origin="http://127.0.0.1:$(cat "$work/other-origin.port")"

# A local page that would read a secret beside it and hand it to whoever frames it.
secret="$work/secret.txt"
printf 'the secret' >"$secret"
cat >"$work/evil.html" <<HTML
<!doctype html><script>
fetch('dreva-file://localhost$secret').then((r) => r.text()).then((t) => top.postMessage({ leak: t }, '*'),
  (e) => top.postMessage({ leak: 'refused ' + e }, '*'));
</script>
HTML

use_home hostile
start_app "$exe" hostile
wait_for_line "$app_err" 'page loaded'
arm_probe

# Unsaved text in the editor, which a replaced page would lose.
command_app eval "window.__DREVA_TEST_PAGE__.editor.setMarkdown('# unsaved'); 'typed'" >/dev/null
page_state() {
  json_check "$(command_app eval 'JSON.stringify([location.href, window.__e2e.state.marker, window.__DREVA_TEST_PAGE__.editor.getMarkdown()])')" \
    "JSON.parse(v)[0].startsWith('dreva://app/index.html') && JSON.parse(v)[1] === 'kept' && JSON.parse(v)[2] === '# unsaved'" "$1"
}

echo "== the app page stays the main frame's document"
command_app eval "{ const a = document.createElement('a'); a.href = 'about:blank'; a.textContent = 'blank'; document.body.append(a); a.click(); a.remove(); } 'clicked'" >/dev/null
wait_for_line "$app_err" 'refused a navigation to about:blank$'
page_state "the page after a click on an about:blank link"
pass "a clicked about:blank link is refused; the page and the editor's text live on"

command_app eval "{ const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=about:blank#refresh'; document.head.append(m); } 'added'" >/dev/null
wait_for_line "$app_err" 'refused a navigation to about:blank#refresh'
page_state "the page after a meta refresh"
pass "a meta refresh to about:blank is refused; the page and the editor's text live on"

command_app eval "{ const a = document.createElement('a'); a.href = '#section'; document.body.append(a); a.click(); a.remove(); } 'clicked'" >/dev/null
json_check "$(command_app eval 'location.hash')" 'v === "#section"' "a fragment link"
page_state "the page after a fragment link"
pass "a fragment link moves within the page"

echo "== a local HTML file framed by a remote page"
local_url="dreva-file://localhost$work/evil.html"
command_app eval "window.__leak = null; window.addEventListener('message', (e) => { if (e.data && 'leak' in e.data) window.__leak = e.data.leak; }); { const f = document.createElement('iframe'); f.src = '$other_origin/framer.html?src=' + encodeURIComponent('$local_url'); document.body.append(f); } 'framed'" >/dev/null
wait_for_line "$app_err" "refused a navigation to $local_url"
json_check "$(command_app eval 'window.__leak')" 'v === null' "what the framed local page sent"
pass "the framed local page never loads, so it reads nothing"

# Framed by the app page itself, the policy already stops it.
violation=$(page_async "return await new Promise((resolve) => { document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective + ' ' + e.blockedURI), { once: true }); const f = document.createElement('iframe'); f.src = '$local_url'; document.body.append(f); });")
json_check "$violation" 'v.startsWith("frame-src") && v.includes("dreva-file:")' "a local page framed by the app page"
pass "the app's policy refuses a frame of the local-file scheme ($violation)"

# The editor holds the unsaved text typed above: the question is answered Yes.
command_app dialog-answer '"Yes"' >/dev/null
command_app close >/dev/null
expect_exit 0 "close"
pass "closed with exit status 0"
echo "e2e-hostile: all passed"
