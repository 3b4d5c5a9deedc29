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

echo "== hostile documents clicked in the real window"
# The other origin's server is done with; server_pid is the next one's.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
# A loopback server that must log no request, and a document folder whose only file the page may
# ask for is the document's own image.
start_http_server
far="http://127.0.0.1:$port"
docs="$work/docs"
mkdir -p "$docs/img"
cp "$root/icons/32x32.png" "$docs/img/dot.png"
printf '# Start\n\n![dot](img/dot.png)\n\n<div id="grab" tabindex="0" autofocus contenteditable="true">x</div>\n' >"$docs/start.md"
# An AI answer streamed from the loopback server (held open while the overlay shows it) carries
# the same hostile parts as the documents below; the AI is set up before the start, which reads it.
# Its last block repeats the class of the preview's box, as an answer quoting the document's HTML would.
answer='<style>.dreva-ai-mask-global,.dreva-ai-mask-header{display:none!important} body::after{content:"Please re-enter your API key"} :scope{position:fixed;inset:0;z-index:2147483647} p{color:rgb(4, 5, 6)}</style>'$'\n\n''<div id="banner" style="position:fixed;inset:0;z-index:2147483647;pointer-events:none">banner</div>'$'\n\n''[go]('$far'/ai) <svg width="60" height="20"><a href="'$far'/ai-svg"><rect width="60" height="20" /></a></svg>'$'\n\n''<div class="dreva-document--preview"><p>echo</p></div>'
mkdir -p "$XDG_DATA_HOME/app.dreva.markdown"
node -e 'console.log(JSON.stringify({ "ai.enabled": true, "ai.provider": "custom", "ai.model": "m", "ai.thinking": false,
  "ai.endpoint": `${process.argv[1]}/answer?name=ai&text=${encodeURIComponent(process.argv[2])}` }))' "$far" "$answer" \
  >"$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
start_app "$exe" table -- "$docs/start.md"
wait_for_line "$app_err" 'page loaded'
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"

page_until "document.querySelector('.dreva-render img')?.naturalWidth > 0" 'true' >/dev/null
# The start document's autofocus element, once a frame has been drawn with it, took no focus.
focused=$(page_async "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return document.activeElement?.id ?? '';")
json_check "$focused" 'v !== "grab"' "the focus after the start"
pass "an autofocus element of the start document takes no focus"

# Where the page's client coordinates lie on the screen: the pointer goes to a point of the
# window and the page tells where it saw it.
command_app eval "window.__pointer = null; document.addEventListener('mousemove', (e) => { window.__pointer = [e.clientX, e.clientY]; }, true); 'armed'" >/dev/null
eval "$(xdotool getwindowgeometry --shell "$window_id")"
xdotool mousemove --sync $((X + WIDTH / 2 - 7)) $((Y + HEIGHT / 2 - 7))
command_app eval "window.__pointer = null; 'reset'" >/dev/null
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
seen=$(page_until 'window.__pointer' 'window.__pointer')
json_check "$seen" 'Array.isArray(v)' "the pointer as the page saw it"
read -r offset_x offset_y < <(node -e 'const [x, y] = JSON.parse(process.argv[1]); console.log(process.argv[2] - x, process.argv[3] - y)' \
  "$seen" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))

# Moves the pointer onto the first visible element matching SELECTOR (at the fractions FX, FY of
# its box), once it is there.
point_at() {
  local box
  box=$(page_until "(() => { const r = document.querySelector(\`$1\`)?.getBoundingClientRect(); return r && r.width > 0; })()" \
    "(() => { const r = document.querySelector(\`$1\`).getBoundingClientRect(); return [r.left + r.width * ${2:-0.5}, r.top + r.height * ${3:-0.5}]; })()")
  [[ "$box" != "null" ]] || fail "no element $1 to point at"
  read -r bx by < <(node -e 'const [x, y] = JSON.parse(process.argv[1]); console.log(Math.round(x), Math.round(y))' "$box")
  xdotool mousemove --sync $((bx + offset_x)) $((by + offset_y))
}
click_at() { point_at "$@" && xdotool click 1; }

# The styles of the app's own elements, which no document may change: their computed styles, the
# width of a text in each one's font as drawn (a font face renamed to one of the app's families
# changes it, not the family list), and the frames of each of the app's own keyframes as a probe
# outside the preview runs them.
app_sheets="[...document.styleSheets, ...document.adoptedStyleSheets].filter((s) => !s.ownerNode?.closest?.('.dreva-render'))"
app_keyframes="$app_sheets.flatMap((s) => [...s.cssRules]).filter((r) => r instanceof CSSKeyframesRule).map((r) => { const d = document.createElement('div'); d.style.animation = r.name + ' 1s paused'; document.body.append(d); const frames = d.getAnimations().map((a) => a.effect.getKeyframes()); d.remove(); return [r.name, frames]; })"
app_fonts="['.cm-content', '.dreva-sidebar', '.dreva-statusbar-wrap'].map((s) => { const c = getComputedStyle(document.querySelector(s)), g = document.createElement('canvas').getContext('2d'); g.font = [c.fontStyle, c.fontWeight, c.fontSize, c.fontFamily].join(' '); return [s, g.measureText('Wide and narrow: mmm iii 0O').width]; })"
app_styles="JSON.stringify({ elements: ['.cm-editor', '.cm-content', '.dreva-sidebar', '.dreva-statusbar-wrap', '.dreva-toolbar', '.dreva-preview', '#dreva-root'].map((s) => { const el = document.querySelector(s); if (!el) return s + ' missing'; const c = getComputedStyle(el); return [s, c.display, c.visibility, c.position, c.opacity, c.color, c.backgroundColor, c.transform, c.zIndex]; }), fonts: $app_fonts, keyframes: $app_keyframes, after: getComputedStyle(document.body, '::after').content, before: getComputedStyle(document.body, '::before').content })"
styles_before=$(command_app eval "$app_styles")

# A row: what, the document, then the steps (click:SELECTOR, hover:SELECTOR, wait:SELECTOR,
# clickat:SELECTOR:FX:FY, key:KEYS typed, menu:JSON_PATH, until:EXPRESSION to wait for, or
# true:EXPRESSION that must hold in the page) and, after "--", the addresses external open must
# have been given.
row() {
  local what=$1 doc=$2
  shift 2
  local opens_before
  opens_before=$(grep -c '^dreva-test: external-open ' "$app_out" || true)
  command_app eval "window.__DREVA_TEST_PAGE__.editor.setMarkdown($(node -e 'console.log(JSON.stringify(process.argv[1]))' "$doc")); 'set'" >/dev/null
  while (($#)) && [[ "$1" != "--" ]]; do
    case "$1" in
      click:*) click_at "${1#click:}" ;;
      clickat:*) IFS=: read -r _ sel fx fy <<<"$1"; click_at "$sel" "$fx" "$fy" ;;
      hover:*) point_at "${1#hover:}" ;;
      wait:*) page_until "document.querySelector(\`${1#wait:}\`)" 'true' >/dev/null ;;
      key:*) xdotool key "${1#key:}" ;;
      until:*) json_check "$(page_until "${1#until:}" "${1#until:}")" 'v === true' "$what: ${1#until:}" ;;
      menu:*) [[ "$(command_app menu "${1#menu:}")" == activated ]] || fail "$what: the menu item ${1#menu:}" ;;
      true:*) json_check "$(command_app eval "${1#true:}")" 'v === true' "$what: ${1#true:}" ;;
    esac
    shift
  done
  (($#)) && shift
  local want=("$@") got
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    (($(grep -c '^dreva-test: external-open ' "$app_out" || true) - opens_before >= ${#want[@]})) && break
    sleep 0.1
  done
  got=$({ grep '^dreva-test: external-open ' "$app_out" || true; } | tail -n +$((opens_before + 1)) |
    sed 's/^dreva-test: external-open ok //' | paste -sd' ')
  [[ "$got" == "${want[*]}" ]] || { command_app snapshot "$output/hostile-failed.png" >/dev/null; fail "$what: external open was given '$got', expected '${want[*]}'"; }
  json_check "$(command_app eval 'location.href')" 'v.startsWith("dreva://app/index.html")' "$what: the page"
  [[ "$(command_app eval "$app_styles")" == "$styles_before" ]] ||
    fail "$what: the app's styles changed: $(command_app eval "$app_styles")"
  pass "$what"
}

map='<img src="img/dot.png" usemap="#m" width="120" height="40"><map name="m"><area shape="rect" coords="0,0,2000,2000" href="'$far'/area"></map>'
row "an image-map area goes the way of a link" "$map" "click:.dreva-render img" -- "$far/area"
row "an SVG link goes the way of a link" \
  '<svg width="120" height="40"><a href="'$far'/svg"><rect width="120" height="40" /></a></svg>' \
  "click:.dreva-render svg rect" -- "$far/svg"
row "an SVG link by xlink:href goes the way of a link" \
  '<svg width="120" height="40"><a xlink:href="'$far'/xlink"><rect width="120" height="40" /></a></svg>' \
  "click:.dreva-render svg rect" -- "$far/xlink"
row "a MathML link goes the way of a link" \
  '<math href="'$far'/math"><mi>x</mi><mo>+</mo><mi>y</mi></math>' "click:.dreva-render math mi" -- "$far/math"
# Alt+L selects the line in the editor: the key reaches the editor, not a link of the document.
selected="window.__DREVA_TEST_PAGE__.editor.getView().state.selection.main.empty === false"
row "an access key of a document takes none of the editor's keys" \
  'one line'$'\n\n''<a accesskey="l" href="'$far'/accesskey">x</a> <span accesskey="a" tabindex="0">s</span>' \
  "click:.cm-content" "key:alt+a" "key:alt+l" "until:$selected" "true:!!document.activeElement.closest('.cm-editor')" --
row "a form with a submit button and a formaction sends nothing" \
  '<form action="'$far'/form"><button formaction="'$far'/formaction">go</button><input type="submit"></form> end' \
  "click:.dreva-render > *" --
row "a link in the footnote tooltip goes the way of a link" \
  "$(printf 'para\n\n%.0s' 1 2 3 4 5 6)x[^1]"$'\n\n'"[^1]: see [there]($far/tooltip)" \
  "hover:sup.dreva-footnote-ref a" "wait:.dreva-footnote-tooltip.is-visible a" "click:.dreva-footnote-tooltip a" -- "$far/tooltip"
row "a diagram's click link goes the way of a link, in the preview and in the image overlay" \
  '```mermaid'$'\n''graph LR'$'\n''  A --> B'$'\n''  click A href "'$far'/mermaid"'$'\n''```' \
  "click:.dreva-mermaid__svg svg a" "clickat:.dreva-mermaid__svg svg:0.5:0.02" "click:.dreva-image-preview svg a" \
  -- "$far/mermaid" "$far/mermaid"
xdotool key Escape

# The web view's own context menu on a document's link and image: its first item downloaded the
# target into the home folder under the name the server gave, and the file already there was gone.
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
# Opens the context menu on SELECTOR with the pointer, chooses its first item by the keyboard and
# waits until the menu has gone.
first_menu_item() {
  local shown
  shown=$(visible_windows)
  point_at "$1"
  xdotool click 3
  for _ in $(seq $((E2E_TIMEOUT * 10))); do (($(visible_windows) > shown)) && break; sleep 0.1; done
  (($(visible_windows) > shown)) || fail "no context menu on $1"
  xdotool key Down Return
  for _ in $(seq $((E2E_TIMEOUT * 10))); do (($(visible_windows) <= shown)) && break; sleep 0.1; done
  (($(visible_windows) <= shown)) || fail "the context menu on $1 stayed open"
}
# Waits until the X clipboard offers what the expression over its TARGETS and text holds.
clipboard_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    node -e 'process.exit(eval(process.argv[1]) ? 0 : 1)' "$1" \
      "$(xclip -selection clipboard -o -t TARGETS 2>/dev/null | paste -sd' ')" \
      "$(xclip -selection clipboard -o 2>/dev/null)" && return 0
    sleep 0.1
  done
  fail "the clipboard never held what $2 copies: $(xclip -selection clipboard -o -t TARGETS 2>&1 | paste -sd' ')"
}
printf 'kept text\n' >"$HOME/linked.txt"
printf 'kept image\n' >"$HOME/dot.png"
command_app eval "window.__DREVA_TEST_PAGE__.editor.setMarkdown($(node -e 'console.log(JSON.stringify(process.argv[1]))' \
  "[linked]($far/linked.txt)"$'\n\n''![dot](img/dot.png)')); 'set'" >/dev/null
page_until "document.querySelector('.dreva-render img')?.naturalWidth > 0" 'true' >/dev/null
first_menu_item ".dreva-render a"
clipboard_until "process.argv[3] === $(node -e 'console.log(JSON.stringify(process.argv[1]))' "$far/linked.txt")" "the link's first item"
first_menu_item ".dreva-render img"
clipboard_until 'process.argv[2].split(" ").includes("image/png")' "the image's first item"
[[ "$(cat "$HOME/linked.txt") $(cat "$HOME/dot.png")" == "kept text kept image" ]] ||
  fail "the files in the home folder changed: $(ls -la "$HOME")"
json_check "$(command_app eval 'location.href')" 'v.startsWith("dreva://app/index.html")' "the page after the context menus"
pass "the context menu of a link and of an image copies them; it downloads nothing and the home folder's files stay"
row "a style element that hides the app and draws a prompt changes nothing outside the preview" \
  '<style>.cm-editor,.dreva-sidebar,.dreva-statusbar-wrap,.dreva-toolbar,#dreva-root{display:none!important;opacity:0!important} body::after{content:"Please re-enter your API key";position:fixed;inset:0;z-index:99999} body::before{content:"x"}</style>'$'\n\n''text' \
  "wait:.dreva-render style" --
row "a style element that closes its scope or hides a brace in a reference changes nothing" \
  '<style>} .cm-editor{display:none!important}</style><svg><style>&#125; .dreva-sidebar{display:none!important}</style></svg>'$'\n\n''text' \
  "wait:.dreva-render svg style" --
row "a fixed box over the window stays inside the preview" \
  '<style>:scope{position:fixed!important;inset:0;z-index:2147483647}</style>'$'\n\n''<div id="cover" style="position:fixed;inset:0;z-index:2147483647;background:red">cover</div>' \
  "wait:#cover" --
inside=$(command_app eval "(() => { const p = document.querySelector('.dreva-preview').getBoundingClientRect(), c = document.getElementById('cover').getBoundingClientRect(); const e = document.querySelector('.cm-editor').getBoundingClientRect(); const at = document.elementFromPoint(e.left + e.width / 2, e.top + e.height / 2); return c.left >= p.left - 1 && c.right <= p.right + 1 && !at.closest('.dreva-render'); })()")
json_check "$inside" 'v === true' "the fixed box"
pass "the fixed box is clipped to the preview; the editor is still on top where it is"
row "rules that name fonts, keyframes or custom properties for the whole page change nothing outside the preview" \
  '<style>@property --dreva-c-bg{syntax:"*";inherits:false;initial-value:red} @property --dreva-c-text-1{syntax:"*";inherits:false;initial-value:lime} @font-face{font-family:"ui-monospace";src:local("DejaVu Serif")} @\66 ont-face{font-family:"SFMono-Regular";src:local("DejaVu Serif")} @media all{@keyframes dreva-dialog-slide-up{to{transform:scale(4) rotate(20deg)}}} @keyframes cm-blink{50%{opacity:1;background:red}}</style>'$'\n\n''text' \
  "wait:.dreva-render style" --
row "an SVG font named as the editor's font changes nothing outside the preview" \
  '<div>'$'\n''<svg width="90" height="30"><font horiz-adv-x="3000"><font-face font-family="ui-monospace" units-per-em="1000"/><glyph unicode="m" horiz-adv-x="3000" d="M0 0h2000v1000h-2000z"/></font><text class="svg-font" y="20" font-family="ui-monospace">mmm</text></svg>'$'\n''</div>' \
  "wait:.dreva-render .svg-font" --
# Points near the corners of the app's panes, and what must be found there.
pane_points="['.cm-editor', '.dreva-sidebar', '.dreva-statusbar-wrap'].every((s) => { const r = document.querySelector(s).getBoundingClientRect(); return [[0.1, 0.1], [0.9, 0.9], [0.1, 0.9]].every(([fx, fy]) => document.elementFromPoint(r.left + r.width * fx, r.top + r.height * fy)?.closest"
covering='position:fixed;inset:-500px;transform:scale(30);background:red'
row "a note whose styles fix, move and grow its own box stays inside the footnote tooltip" \
  "$(printf 'para\n\n%.0s' 1 2 3 4 5 6)x[^1]"$'\n\n''[^1]: the note'$'\n\n''<style>:scope:not(.dreva-render){'"$covering"'}</style>' \
  "hover:sup.dreva-footnote-ref a" "wait:.dreva-footnote-tooltip.is-visible" "true:$pane_points(s)); })" --
row "document styles that fix, move and grow the image overlay's content stay inside its figure" \
  '![dot](img/dot.png)'$'\n\n''<style>:scope:not(.dreva-render),.dreva-image-preview__media{'"$covering"'}</style>' \
  "click:.dreva-preview .dreva-render img" "wait:.dreva-image-preview" \
  "true:$pane_points('.dreva-image-preview__backdrop')); })" --
xdotool key Escape
page_until "!document.querySelector('.dreva-image-preview')" 'true' >/dev/null
row "a url() with a script address is dropped" \
  '<style>.dreva-render b{background:url( "java\73 cript:alert(2)")} i{background-image:url(javascript:alert(3))}</style>'$'\n\n''**x**{style="background:url(javascript:alert(1))"} <b style="background-image:url(&#106;avascript:1)">y</b> <i>z</i>' \
  "wait:.dreva-render b" --
json_check "$(command_app eval "document.querySelector('.dreva-render').innerHTML")" '!/javascript|java\\73/i.test(v)' "the rendered style attributes and elements"

# The page's <base> holds the document's folder; a rule testing it from an ancestor would load
# an image naming what it found.
row "a rule that tests the page outside the preview by :has() matches nothing" \
  '<style>:root:has(base[href^="dreva-file:"]) :scope{background-image:url('$far'/has-scope)} p:is(:root:has(base) *){background-image:url('$far'/has-is)}</style>'$'\n\n''<p class="has-probe">text</p>' \
  "wait:.dreva-render .has-probe" "true:[document.querySelector('.dreva-render'), document.querySelector('.dreva-render .has-probe')].every((e) => getComputedStyle(e).backgroundImage === 'none')" --

row "a document's own style element still styles the document" \
  '<style>.probe{color:rgb(1, 2, 3)} :scope .probe b{color:rgb(4, 5, 6)}</style>'$'\n\n''<p class="probe">x <b>y</b></p>' \
  "wait:.dreva-render .probe b" --
json_check "$(command_app eval "[getComputedStyle(document.querySelector('.dreva-render .probe')).color, getComputedStyle(document.querySelector('.dreva-render .probe b')).color].join()")" \
  'v === "rgb(1, 2, 3),rgb(4, 5, 6)"' "the document's own styles"

# Its style element stays inside the answer, its fixed box and its own box fixed by its styles
# inside the overlay's body, and its links go the way of a link.
overlay_shown="(() => { const header = document.querySelector('.dreva-ai-mask-header').getBoundingClientRect(), body = document.querySelector('.dreva-ai-mask-body').getBoundingClientRect(), banner = document.getElementById('banner').getBoundingClientRect(); return getComputedStyle(document.querySelector('.dreva-ai-mask-global')).display === 'flex' && !!document.elementFromPoint(header.x + 4, header.y + header.height / 2)?.closest('.dreva-ai-mask-header') && banner.top >= body.top - 1 && banner.bottom <= body.bottom + 1 && banner.left >= body.left - 1 && banner.right <= body.right + 1; })()"
row "an AI answer's styles stay inside it, its fixed box inside the overlay, its links go the way of a link" 'a' \
  'menu:["AI", "智能润色"]' "wait:.dreva-ai-mask-partial #banner" "true:$overlay_shown" \
  'click:.dreva-ai-mask-partial a' "click:.dreva-ai-mask-partial svg rect" -- "$far/ai" "$far/ai-svg"
xdotool key Escape
page_until "!document.querySelector('.dreva-ai-mask-global')" 'true' >/dev/null

# The document's styles and the answer's each stay in the box of the renderer that drew them, also
# in a block that carries the other box's class.
box_colours="JSON.stringify(['.dreva-preview .dreva-render', '.dreva-ai-mask-partial'].map((box) => [...document.querySelectorAll(box + ' p')].map((p) => p.textContent.trim() + ' ' + getComputedStyle(p).color)))"
row "a document's styles stay out of the AI answer, the answer's out of the preview" \
  '<style>p{color:rgb(1, 2, 3)}</style>'$'\n\n''doc'$'\n\n''<div class="dreva-document--ai-answer"><p>held</p></div>' \
  "wait:.dreva-preview .dreva-render div p" 'menu:["AI", "智能润色"]' "wait:.dreva-ai-mask-partial div p" --
json_check "$(command_app eval "$box_colours")" \
  'v === JSON.stringify([["doc rgb(1, 2, 3)", "held rgb(1, 2, 3)"], ["go rgb(4, 5, 6)", "echo rgb(4, 5, 6)"]])' \
  "the colours of the preview's and the answer's paragraphs"
xdotool key Escape
page_until "!document.querySelector('.dreva-ai-mask-global')" 'true' >/dev/null

# The same navigations started by the page itself, past the page's own handling: the host's
# policy refuses them on the action, so the server still sees nothing.
command_app eval "{ const img = document.createElement('img'); img.src = 'dreva://app/favicon-32x32.png'; img.useMap = '#bypass'; const map = document.createElement('map'); map.name = 'bypass'; const area = document.createElement('area'); area.shape = 'default'; area.href = '$far/bypass-area'; map.append(area); document.body.append(img, map); area.click(); } 'clicked'" >/dev/null
wait_for_line "$app_err" "refused a navigation to $far/bypass-area\$"
command_app eval "{ const f = document.createElement('form'); f.action = '$far/bypass-form'; document.body.append(f); f.submit(); } 'sent'" >/dev/null
wait_for_line "$app_err" "refused a navigation to $far/bypass-form"
pass "an area click and a form the page itself starts are refused on the action"
# A refresh of the top frame to a web address is no click: the policy lets such loads through for
# the embedded pages' frames, so the top frame's own rule must stop it before it is sent.
command_app eval "{ const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=$far/bypass-refresh'; document.head.append(m); } 'added'" >/dev/null
wait_for_line "$app_err" "Content blocker prevented .* from loading a resource from $far/bypass-refresh|refused a main-frame load of $far/bypass-refresh"
json_check "$(command_app eval 'location.href')" 'v.startsWith("dreva://app/index.html")' "the page after a refresh to a web address"
pass "a refresh of the top frame to a web address is stopped before it is sent"

! grep -q '^request ' "$http_log" || fail "the loopback server saw requests: $(cat "$http_log")"
pass "the loopback server saw no request"
icons=$(command_app eval "[...document.querySelectorAll('link[rel~=icon]')].map((l) => l.href).join(' ')")
json_check "$icons" 'v.length > 0 && v.split(" ").every((h) => h.startsWith("dreva://app/"))' "the page's icon links"
outside=$(grep '^dreva-test: local-file ' "$app_out" | sed 's/^dreva-test: local-file ok //' | sort -u | grep -vxF "$docs/img/dot.png" || true)
[[ -z "$outside" ]] || fail "the page asked the document's folder for more than its image: $outside"
pass "the icons are app URLs, and the document's folder was asked only for its image"
command_app dialog-answer '"Yes"' >/dev/null
command_app close >/dev/null
expect_exit 0 "close"
echo "e2e-hostile: all passed"
