#!/usr/bin/env bash
# Faults injected into the real program, and what the user's text and files go through: a web
# process killed, a save past the file-size limit, a file changed by another program, a save with
# AI proposals pending, files that are not UTF-8, line breaks and a byte-order mark kept, a save
# killed at its rename, a read-only file, stale temporary files, files a user other than root may
# not write, broken settings, an unwritable data folder, FIFOs and sockets named .md, and a failing
# upload script.
#   bash tests/e2e/reliability.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-reliability "${1:-build}"
use_home reliability

press() { xdotool key --clearmodifiers "$@"; }
# Waits until the answer of the control command NAME, read as JSON, satisfies the JavaScript
# expression over `v`.
answer_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    node -e 'const v = JSON.parse(process.argv[1]); process.exit(eval(process.argv[2]) ? 0 : 1)' \
      "$(command_app "$1")" "$2" && return 0
    sleep 0.1
  done
  fail "$1 never satisfied $2: $(command_app "$1")"
}
# The window title (as `v`), and the dialogs shown so far (their list as `v`).
title_until() { answer_until window "(v => $1)(v.title)"; }
dialogs_until() { answer_until dialogs "$1"; }
# How many native dialogs were shown so far.
dialogs_shown() {
  command_app dialogs | node -e 'process.stdout.write(String(JSON.parse(require("fs").readFileSync(0)).length))'
}
# Waits for the Nth "page loaded" of the run.
loads_until() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    (($(grep -c 'page loaded' "$app_err" || true) >= $1)) && return 0
    sleep 0.1
  done
  fail "the page did not load $1 times: $(tail -n 20 "$app_err")"
}
focus_window() {
  local id
  id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$id"
}
# Puts the cursor at the end of the document and types TEXT as a user does.
type_at_end() {
  page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; v.focus();
    v.dispatch({ selection: { anchor: v.state.doc.length } }); return true;" >/dev/null
  xdotool type --delay 20 "$1"
}
# The pid of the program's web process (a child of the program inside its process group).
web_process() {
  pgrep -g "$app_pid" -f WebKitWebProcess | head -n1
}
# Waits until the host holds the page's text ending in SUFFIX.
kept_until() {
  page_until "(await t.invoke('draft_get', {}))?.text.endsWith($(js "$1"))" 'true' >/dev/null
}
# Sends several control lines in one write, so that they run in one turn of the main loop.
control_lines() { timeout 10 bash -c 'printf "$1" >"$2"' _ "$1" "$app_control"; }

docs="$work/docs"
mkdir -p "$docs"

echo "== a killed web process loses no unsaved text, however often"
printf '# Notes\n\nfirst line\n' >"$docs/crash.md"
start_app "$exe" crash -- "$docs/crash.md"
wait_for_line "$app_err" 'page loaded'
focus_window
type_at_end ' typed'
title_until 'v.startsWith("• crash.md")'
kept_until ' typed'
victim=$(web_process)
[[ -n "$victim" ]] || fail "no web process found"
kill -9 "$victim"
loads_until 2
restored=$(page_until 't.editor && t.editor.getMarkdown().endsWith(" typed")' 't.editor.getMarkdown()')
json_check "$restored" 'v === "# Notes\n\nfirst line\n typed"' "the text after the first crash"
title_until 'v === "• crash.md — Dreva Markdown"'
dialogs_until 'v.some((d) => d.message.includes("未保存的内容已恢复"))'
cmp -s <(printf '# Notes\n\nfirst line\n') "$docs/crash.md" || fail "the crash changed the file"
command_app snapshot "$output/reliability-restored.png" >/dev/null
pass "after kill -9 of the web process the page comes back with the unsaved text, the title still marked and a notice"
[[ "$(command_app menu '["文件", "保存"]')" == activated ]] || fail "文件 › 保存 was not activated"
title_until 'v === "crash.md — Dreva Markdown"'
[[ "$(cat "$docs/crash.md")" == $'# Notes\n\nfirst line\n typed' ]] || fail "文件 › 保存 after the crash wrote: $(cat "$docs/crash.md")"
pass "文件 › 保存 of the page that came back writes the restored text"
focus_window
type_at_end ' again'
kept_until ' again'
command_app crash >/dev/null
loads_until 3
page_until 't.editor && t.editor.getMarkdown().endsWith(" typed again")' 'true' >/dev/null
title_until 'v === "• crash.md — Dreva Markdown"'
focus_window
press ctrl+s
title_until 'v === "crash.md — Dreva Markdown"'
[[ "$(cat "$docs/crash.md")" == $'# Notes\n\nfirst line\n typed again' ]] || fail "Ctrl+S after the second crash wrote: $(cat "$docs/crash.md")"
pass "a second crash recovers the same way, and Ctrl+S then saves the text"

echo "== a window whose page is gone asks before it closes"
type_at_end ' unsaved'
kept_until ' unsaved'
command_app dialog-answer '"No"' >/dev/null
before=$(grep -c '^dreva-test: close ' "$app_out" || true)
control_lines 'crash\nclose\n'
wait_for_line "$app_out" "^dreva-test: close ok"
dialogs_until 'v.at(-1).message === "当前文档尚未保存，是否丢弃修改？" && v.at(-1).buttons === "YesNo"'
loads_until 4
page_until 't.editor && t.editor.getMarkdown().endsWith(" unsaved")' 'true' >/dev/null
kill -0 "$app_pid" 2>/dev/null || fail "the window closed although the question was answered No"
command_app dialog-answer '"Yes"' >/dev/null
control_lines 'crash\nclose\n'
expect_exit 0 "close of a page-less window after Yes"
pass "with the page gone, a close asks the unsaved-changes question in the host: No keeps the window, Yes closes it"

echo "== a save past the file-size limit"
printf 'small\n' >"$docs/limit.md"
# 64 KiB: the document grows past it, the program's own files stay below.
start_app bash limit -- -c 'ulimit -f 64; exec "$0" "$@"' "$exe" "$docs/limit.md"
wait_for_line "$app_err" 'page loaded'
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.focus(); v.dispatch({ changes: { from: v.state.doc.length, insert: 'x'.repeat(200 * 1024) } }); return true;" >/dev/null
title_until 'v.startsWith("• limit.md")'
focus_window
press ctrl+s
dialogs_until 'v.some((d) => d.title === "保存失败")'
json_check "$(command_app dialogs)" "v.find((d) => d.title === '保存失败').message === '保存失败: 无法保存 ' + $(js "$docs/limit.md") + '：文件超过了系统允许的大小上限'" "the size-limit message"
[[ "$(cat "$docs/limit.md")" == small ]] || fail "the failed save changed the file"
[[ -z "$(find "$docs" -name '.limit.md.dreva-*')" ]] || fail "the failed save left a temporary file"
title_until 'v.startsWith("• limit.md")'
kept_until 'xxxx'
command_app crash >/dev/null
loads_until 2
page_until 't.editor && t.editor.getMarkdown().length === 6 + 200 * 1024' 'true' >/dev/null
title_until 'v.startsWith("• limit.md")'
pass "a save past ulimit -f fails with the file and the cause named, keeps the file and the program, and the text survives a crash after it"
command_app dialog-answer '"Yes"' >/dev/null
command_app close >/dev/null
expect_exit 0 "close after the size limit"

echo "== another program's change is never overwritten without a question"
printf 'original\n' >"$docs/shared.md"
start_app "$exe" conflict -- "$docs/shared.md"
wait_for_line "$app_err" 'page loaded'
focus_window
# [how the file changes, the answers, what the file holds after, what the editor holds after]
while IFS='|' read -r how answers disk editor; do
  case "$how" in
    write) printf 'theirs\n' >"$docs/shared.md" ;;
    rename) printf 'renamed in\n' >"$docs/.other" && mv "$docs/.other" "$docs/shared.md" ;;
    delete) rm "$docs/shared.md" ;;
    second)
      # A second instance of the program saves the same file.
      (
        use_home second
        start_app "$exe" second -- "$docs/shared.md"
        wait_for_line "$app_err" 'page loaded'
        # Saved through the page: two windows of the same name share the display.
        page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view;
          v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: 'second instance\n' } });
          await t.app.handleSave(); return true;" >/dev/null
        [[ "$(cat "$docs/shared.md")" == "second instance" ]] || fail "the second instance did not save"
        command_app close >/dev/null
        expect_exit 0 "the second instance"
      )
      ;;
  esac
  shown=$(dialogs_shown)
  page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
    v.focus(); v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: 'mine\n' } }); return true;" >/dev/null
  for answer in $answers; do command_app dialog-answer "\"$answer\"" >/dev/null; done
  focus_window
  press ctrl+s
  dialogs_until "v.length >= $shown + $(wc -w <<<"$answers") && v[$shown].message.includes($(js "$docs/shared.md"))"
  page_until "t.editor.getMarkdown() === $(js "$editor"$'\n')" 'true' >/dev/null
  if [[ "$disk" == '-' ]]; then
    [[ ! -e "$docs/shared.md" ]] || fail "$how, $answers: the file was re-created"
  else
    [[ "$(cat "$docs/shared.md")" == "$(printf "$disk")" ]] || fail "$how, $answers: the file holds $(cat "$docs/shared.md")"
  fi
  pass "$how, answered $answers: the file holds '$disk', the editor '$editor'"
  # The next case starts from a file the document has seen.
  printf 'seen\n' >"$docs/shared.md"
  page_async "const t = window.__DREVA_TEST_PAGE__; await t.app.session.openDocument($(js "$docs/shared.md")); t.app.updateEditorContent(); return true;" >/dev/null
done <<'CASES'
write|No No|theirs|mine
write|No Yes|theirs|theirs
rename|Yes|mine|mine
second|No Yes|second instance|second instance
delete|No|-|mine
delete|Yes|mine|mine
CASES
command_app dialog-answer '"Yes"' >/dev/null
command_app close >/dev/null
expect_exit 0 "close after the conflicts"

echo "== Ctrl+S with AI proposals pending writes only what the user accepted"
printf 'first line\nsecond line\n' >"$docs/ai.md"
# Proposals exist only with the AI assistant on.
mkdir -p "$XDG_DATA_HOME/app.dreva.markdown"
printf '{ "ai.enabled": true }\n' >"$XDG_DATA_HOME/app.dreva.markdown/dreva-config.json"
start_app "$exe" ai -- "$docs/ai.md"
wait_for_line "$app_err" 'page loaded'
# The answer of an AI edit of the whole document, written as the AI session writes it.
page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view, sent = v.state.doc.toString();
  t.aiEdit.applyAiResult(v, 0, sent.length, sent, 'first line\nAI line\n'); v.focus(); return v.state.doc.toString();" >/dev/null
title_until 'v.startsWith("• ai.md")'
inode=$(stat -c %i "$docs/ai.md")
focus_window
press ctrl+s
# Every save replaces the file by a new one.
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(stat -c %i "$docs/ai.md")" != "$inode" ]] && break
  sleep 0.1
done
[[ "$(stat -c %i "$docs/ai.md")" != "$inode" ]] || fail "Ctrl+S with a proposal pending saved nothing"
[[ "$(cat "$docs/ai.md")" == $'first line\nsecond line' ]] || fail "the save wrote a proposal: $(od -c "$docs/ai.md" | head -3) $(page_async "const v = window.__DREVA_TEST_PAGE__.editor.view; return [v.state.doc.toString(), window.__DREVA_TEST_PAGE__.aiEdit.aiEditStateOf(v.state)];")"
title_until 'v.startsWith("• ai.md")'
page_async "const t = window.__DREVA_TEST_PAGE__; t.aiEdit.rejectAllHunks(t.editor.view); return true;" >/dev/null
title_until 'v === "ai.md — Dreva Markdown"'
page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view, sent = v.state.doc.toString();
  t.aiEdit.applyAiResult(v, 0, sent.length, sent, 'first line\nAI line\n');
  for (const h of t.aiEdit.aiEditStateOf(v.state).hunks) t.aiEdit.acceptHunk(v, h.id); v.focus(); return true;" >/dev/null
focus_window
press ctrl+s
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ "$(cat "$docs/ai.md")" == $'first line\nAI line' ]] && break
  sleep 0.1
done
[[ "$(cat "$docs/ai.md")" == $'first line\nAI line' ]] || fail "the accepted proposal was not saved: $(cat "$docs/ai.md")"
title_until 'v === "ai.md — Dreva Markdown"'
pass "a save with a proposal pending writes the text without it and the title stays marked; rejecting then leaves it clean; an accepted proposal is saved"
command_app close >/dev/null
expect_exit 0 "close after the AI proposals"

echo "== files that are not UTF-8"
printf 'caf\xe9\n' >"$docs/latin1.md"
printf '\xff\xfeh\x00i\x00' >"$docs/utf16.md"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR' >"$docs/binary.md"
for name in latin1 utf16 binary; do
  cp "$docs/$name.md" "$work/$name.orig"
  start_app "$exe" "enc-$name" -- "$docs/$name.md"
  wait_for_line "$app_err" 'page loaded'
  path=$(js "$docs/$name.md")
  dialogs_until "v.some((d) => d.message.includes($path))"
  readonly=$(page_until 't.editor' 't.editor.view.state.readOnly')
  focus_window
  # A plain Ctrl+S with nothing typed, then one after typing: neither replaces the bytes unasked.
  for typed in '' more; do
    [[ -z "$typed" ]] || type_at_end "$typed"
    shown=$(dialogs_shown)
    command_app dialog-answer '"No"' >/dev/null
    press ctrl+s
    if [[ "$name" == latin1 ]]; then
      dialogs_until "v.length > $shown && v.at(-1).buttons === 'YesNo' && v.at(-1).message.includes($path) && v.at(-1).message.includes('UTF-8')"
    else
      dialogs_until "v.length > $shown && v.at(-1).title === '保存失败' && v.at(-1).message.includes($path)"
    fi
    cmp -s "$docs/$name.md" "$work/$name.orig" || fail "$name: a declined save${typed:+ after typing} changed the bytes"
  done
  if [[ "$name" == latin1 ]]; then
    json_check "$readonly" 'v === false' "$name is editable"
    command_app dialog-answer '"Yes"' >/dev/null
    press ctrl+s
    for _ in $(seq $((E2E_TIMEOUT * 10))); do
      [[ "$(cat "$docs/$name.md")" == $'caf\xef\xbf\xbd\nmore' ]] && break
      sleep 0.1
    done
    [[ "$(cat "$docs/$name.md")" == $'caf\xef\xbf\xbd\nmore' ]] || fail "$name: the agreed save wrote $(od -c "$docs/$name.md")"
  else
    json_check "$readonly" 'v === true' "$name opens read-only"
  fi
  pass "$name: opens with a notice naming the file; a save, also a plain Ctrl+S, replaces its bytes only when the user agrees (never for content that is not text)"
  command_app dialog-answer '"Yes"' >/dev/null
  command_app close >/dev/null
  expect_exit 0 "close of $name"
done

echo "== line breaks, a byte-order mark, a NUL and a missing last line feed are kept"
printf 'start\n' >"$docs/start.md"
start_app "$exe" breaks -- "$docs/start.md"
wait_for_line "$app_err" 'page loaded'
page_until 't.editor && t.editor.getMarkdown() === "start\n"' 'true' >/dev/null
# [name, the file's bytes and, after an x typed at its start and Ctrl+S, its bytes (printf formats)]
while IFS='|' read -r name bytes saved; do
  printf "$bytes" >"$docs/$name.md"
  printf "$saved" >"$work/$name.want"
  command_app dialog-answer "$(js "$docs/$name.md")" >/dev/null
  focus_window
  press ctrl+o
  # The editor shows the text without its byte-order mark, with line feeds alone.
  shown=$(node -e 'const s = require("fs").readFileSync(process.argv[1], "utf8").replace(/^\uFEFF/, "");
    console.log(JSON.stringify(s.replace(/\r\n?/g, "\n")))' "$docs/$name.md")
  page_until "t.editor.getMarkdown() === $shown" 'true' >/dev/null
  title_until "v === $(js "$name.md — Dreva Markdown")"
  press ctrl+Home
  xdotool type --delay 20 x
  title_until "v.startsWith('• ')"
  press ctrl+s
  title_until "v === $(js "$name.md — Dreva Markdown")"
  cmp -s "$docs/$name.md" "$work/$name.want" || fail "$name: the save wrote $(od -c "$docs/$name.md")"
  pass "$name: one character typed and Ctrl+S change that one character of the file"
done <<'CASES'
crlf|a\r\nb\r\n|xa\r\nb\r\n
bom-crlf|\xef\xbb\xbfa\r\nb\r\n|\xef\xbb\xbfxa\r\nb\r\n
cr|a\rb\r|xa\rb\r
nul|a\0b\n|xa\0b\n
no-last-break|a\nb|xa\nb
CASES
command_app close >/dev/null
expect_exit 0 "close after the line breaks"

echo "== a save killed before its rename, a read-only file and stale temporary files"
printf 'locked\n' >"$docs/readonly.md"
chmod 0444 "$docs/readonly.md"
printf 'doc\n' >"$docs/doc.md"
real_docs=$(realpath "$docs")
# Preloaded: kills the program as a save enters its rename onto a given path, and logs the
# renames and syncs the program makes.
cc -shared -fPIC -O2 -o "$work/file-faults.so" "$here/file-faults.c" -ldl
# The kill comes as the save enters its rename: the temporary file is written whole, and the lock
# on it goes with the program.
start_app "$exe" killed LD_PRELOAD="$work/file-faults.so" E2E_KILL_AT_RENAME="$real_docs/doc.md" -- "$docs/doc.md"
wait_for_line "$app_err" 'page loaded'
page_async "const v = window.__DREVA_TEST_PAGE__.editor.view;
  v.dispatch({ changes: { from: v.state.doc.length, insert: 'filler line\n'.repeat(20000) } }); return true;" >/dev/null
title_until 'v.startsWith("• doc.md")'
focus_window
press ctrl+s
expect_exit 137 "the save killed at its rename"
stale=$(find "$docs" -name '.doc.md.dreva-*')
[[ -n "$stale" && "$(stat -c %s "$stale")" == $((4 + 12 * 20000)) ]] || fail "the killed save left: $(ls -la "$docs")"
[[ "$(cat "$docs/doc.md")" == doc ]] || fail "the killed save changed the document: $(head -c 100 "$docs/doc.md")"
pass "a save killed before its rename leaves the document as it was, and its whole temporary file beside it"
printf 'being written' >"$docs/.other.md.dreva-Zz99Yy"
# A writer that is still at work holds the lock on its temporary file.
flock "$docs/.other.md.dreva-Zz99Yy" sleep 60 &
holder=$!
start_app "$exe" readonly LD_PRELOAD="$work/file-faults.so" E2E_FILE_LOG="$work/files.log" -- "$docs/readonly.md"
wait_for_line "$app_err" 'page loaded'
focus_window
type_at_end 'more'
press ctrl+s
dialogs_until "v.some((d) => d.title === '保存失败')"
json_check "$(command_app dialogs)" "v.find((d) => d.title === '保存失败').message === '保存失败: 无法保存 ' + $(js "$docs/readonly.md") + '：文件是只读的，没有写入它的权限'" "the read-only message"
[[ "$(cat "$docs/readonly.md")" == locked && "$(stat -c %a "$docs/readonly.md")" == 444 ]] || fail "the read-only file was replaced"
pass "a save to a file of mode 0444 fails with a clear message and leaves the file as it was"
command_app dialog-answer '"Yes"' >/dev/null
page_async "const t = window.__DREVA_TEST_PAGE__; await t.app.session.openDocument($(js "$docs/doc.md")); t.app.updateEditorContent(); return true;" >/dev/null
type_at_end 'x'
press ctrl+s
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  [[ ! -e "$stale" ]] && break
  sleep 0.1
done
[[ ! -e "$stale" ]] || fail "the stale temporary file is still there: $(ls -a "$docs") $(cat "$docs/doc.md")"
[[ -e "$docs/.other.md.dreva-Zz99Yy" ]] || fail "a temporary file still being written was removed"
[[ "$(cat "$docs/doc.md")" == $'doc\nx' ]] || fail "the save wrote $(cat "$docs/doc.md")"
kill "$holder"
# The thread that renamed the document then syncs its folder, so the new entry reaches the disk
# with the content; the stale file goes after that.
awk -v renamed="$real_docs/doc.md" -v folder="$real_docs" '
  $2 == "rename" && $3 == renamed { writer = $1; next }
  writer != "" && $1 == writer && $2 == "fsync" && $3 == folder { synced = 1; exit }
  END { exit !synced }' "$work/files.log" ||
  fail "the folder was not synced after the rename: $(cat "$work/files.log")"
pass "the next save into the folder removes the temporary file the killed save left, keeps one a live writer holds, and syncs the folder after its rename"
command_app close >/dev/null
expect_exit 0 "close after the read-only file"

echo "== files a user other than root may not write"
# Root may write any file and folder, so the program runs as another user here. It reaches its
# copied executable, its home and its control channel through folders open to that user.
chmod 0711 "$work"
user_docs="$work/user-docs"
mkdir -p "$user_docs/open" "$user_docs/shut"
printf 'locked\n' >"$user_docs/open/locked.md"
printf 'open\n' >"$user_docs/shut/open.md"
chmod 0444 "$user_docs/open/locked.md"
chmod 0666 "$user_docs/shut/open.md"
chmod 0777 "$user_docs/open"
chmod 0555 "$user_docs/shut"
chmod 0755 "$user_docs"
install -m 0755 "$exe" "$work/user-exe"
use_home user
if ((EUID == 0)); then
  chown -R 65534:65534 "$HOME"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  sandbox=()
  "${as_user[@]}" bwrap --ro-bind / / --unshare-all true 2>/dev/null ||
    sandbox=(WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1)
  start_app setpriv user ${sandbox[@]+"${sandbox[@]}"} -- "${as_user[@]:1}" dbus-run-session -- "$work/user-exe"
else
  start_app "$work/user-exe" user
fi
wait_for_line "$app_err" 'page loaded'
focus_window
# [the file, what it holds, the cause its save failure gives]
while IFS='|' read -r file content cause; do
  path="$user_docs/$file"
  cause=${cause//FOLDER/$(dirname "$path")}
  before=$(stat -c %a "$path")
  page_async "const t = window.__DREVA_TEST_PAGE__; await t.app.session.openDocument($(js "$path")); t.app.updateEditorContent(); return true;" >/dev/null
  type_at_end 'more'
  shown=$(dialogs_shown)
  press ctrl+s
  dialogs_until "v.length > $shown && v.at(-1).title === '保存失败'"
  json_check "$(command_app dialogs)" "v.at(-1).message === '保存失败: 无法保存 ' + $(js "$path") + '：' + $(js "$cause")" "the failure of $file"
  [[ "$(cat "$path")" == "$content" && "$(stat -c %a "$path")" == "$before" ]] || fail "$file was replaced"
  [[ -z "$(find "$user_docs" -name '.*.dreva-*')" ]] || fail "a temporary file was left: $(ls -la "$(dirname "$path")")"
  pass "$file: the save of a user who may not write it fails with the cause named ($cause), the file as it was"
  # The next open, and the close at the end, drop the typed text.
  command_app dialog-answer '"Yes"' >/dev/null
done <<'CASES'
open/locked.md|locked|文件是只读的，没有写入它的权限
shut/open.md|open|所在文件夹 FOLDER 不允许写入
CASES
command_app close >/dev/null
expect_exit 0 "close of the other user's program"
use_home reliability

echo "== settings that are not JSON"
data="$XDG_DATA_HOME/app.dreva.markdown"
printf '# Opened\n' >"$docs/opened.md"
while IFS='|' read -r kind; do
  rm -rf "$data"
  mkdir -p "$data"
  case "$kind" in
    truncated) printf '{ "ui.theme": ' >"$data/dreva-config.json" ;;
    random) head -c 512 /dev/urandom >"$data/dreva-config.json" ;;
    array) printf '[1, 2, 3]\n' >"$data/dreva-config.json" ;;
    # Root reads any file, so what cannot be read is a folder of that name.
    unreadable) mkdir "$data/dreva-config.json" && printf 'x' >"$data/dreva-config.json/inside" ;;
  esac
  [[ -d "$data/dreva-config.json" ]] || cp "$data/dreva-config.json" "$work/settings.orig"
  start_app "$exe" "settings-$kind" -- "$docs/opened.md"
  wait_for_line "$app_err" 'page loaded'
  page_until 't.editor && t.editor.getMarkdown() === "# Opened\n"' 'true' >/dev/null
  dialogs_until 'v.some((d) => d.message.includes("设置文件无法读取") && d.message.includes(".bad-"))'
  aside=$(find "$data" -maxdepth 1 -name 'dreva-config.json.bad-*' | head -n1)
  [[ -n "$aside" ]] || fail "$kind: no copy set aside"
  if [[ -d "$aside" ]]; then
    [[ "$(cat "$aside/inside")" == x ]] || fail "$kind: the folder set aside lost its content"
  else
    cmp -s "$aside" "$work/settings.orig" || fail "$kind: the copy set aside differs"
  fi
  pass "$kind settings: the document opens with the defaults, the bad file is kept as $(basename "$aside"), and the window says so"
  command_app close >/dev/null
  expect_exit 0 "close with $kind settings"
done <<'CASES'
truncated
random
array
unreadable
CASES
# A second bad file never replaces the first one set aside.
printf 'again' >"$data/dreva-config.json"
start_app "$exe" settings-again -- "$docs/opened.md"
wait_for_line "$app_err" 'page loaded'
dialogs_until 'v.some((d) => d.message.includes(".bad-"))'
(($(find "$data" -maxdepth 1 -name 'dreva-config.json.bad-*' | wc -l) == 2)) || fail "a copy set aside was overwritten: $(ls "$data")"
command_app close >/dev/null
expect_exit 0 "close after the second bad file"
pass "a second bad settings file is kept beside the first"

echo "== an unwritable data folder"
blocked="$work/blocked-data"
mkdir -p "$blocked"
# A file where the program's folder belongs: no mode lets even root create the folder there.
printf 'not a folder' >"$blocked/app.dreva.markdown"
start_app "$exe" blocked XDG_DATA_HOME="$blocked" -- "$docs/opened.md"
wait_for_line "$app_err" 'page loaded'
page_until 't.editor && t.editor.getMarkdown() === "# Opened\n"' 'true' >/dev/null
dialogs_until "v.some((d) => d.message.includes('数据文件夹') && d.message.includes($(js "$blocked/app.dreva.markdown")))"
command_app snapshot "$output/reliability-blocked-data.png" >/dev/null
pass "with a data folder that cannot be made the window opens the document and says why nothing will be kept"
command_app close >/dev/null
expect_exit 0 "close with the blocked data folder"

echo "== FIFOs and other files that are not regular never hold a thread"
for i in 1 2 3 4 5 6 7 8 9 10; do mkfifo "$docs/pipe$i.md"; done
# A socket and a folder, named like documents.
node -e 'require("net").createServer().listen(process.argv[1], () => process.exit(0))' "$docs/socket.md"
mkdir "$docs/folder.md"
printf 'plain\n' >"$docs/after.md"
start_app "$exe" fifo -- "$docs/pipe1.md"
wait_for_line "$app_err" 'page loaded'
dialogs_until "v.some((d) => d.title === '打开失败' && d.message.includes($(js "$docs/pipe1.md")) && d.message.includes('不是普通文件'))"
# More FIFOs than the pool has threads, then a save: it must still run.
refused=$(page_async "const t = window.__DREVA_TEST_PAGE__, dir = $(js "$docs");
  const names = [1,2,3,4,5,6,7,8,9,10].map((i) => 'pipe' + i + '.md').concat('socket.md', 'folder.md');
  const reads = await Promise.all(names.map((name) => t.invoke('fs_read_text_file', { path: dir + '/' + name }).then(() => 'read', (e) => String(e))));
  await t.app.session.openDocument(dir + '/after.md'); t.app.updateEditorContent();
  t.editor.view.dispatch({ changes: { from: 0, insert: 'saved ' } });
  await t.app.handleSave(); return reads;")
json_check "$refused" 'v.length === 12 && v.every((e) => e.includes("不是普通文件"))' "the reads of what is not a regular file"
[[ "$(cat "$docs/after.md")" == 'saved plain' ]] || fail "the save after the FIFOs wrote $(cat "$docs/after.md")"
pass "a FIFO, a socket or a folder named .md is refused at once with a clear message, and saves still run after ten FIFOs"
command_app close >/dev/null
expect_exit 0 "close after the FIFOs"

echo "== a failing upload script names the user's file"
cat >"$work/fails-upload" <<'SCRIPT'
#!/bin/sh
eval "last=\${$#}"
printf 'cannot upload %s: quota exceeded\n' "$last" >&2
exit 1
SCRIPT
chmod +x "$work/fails-upload"
start_app "$exe" upload -- "$docs/opened.md"
wait_for_line "$app_err" 'page loaded'
failed=$(page_async "const t = window.__DREVA_TEST_PAGE__;
  const config = { getItem: (key) => ({ 'upload.mode': 'script', 'upload.script': $(js "$work/fails-upload") })[key] };
  try { await new t.UploadService($(js "$docs/opened.md"), config).upload({ name: 'holiday.png', bytes: new Uint8Array([1, 2, 3]) }); return 'uploaded'; }
  catch (e) { return e.message; }")
json_check "$failed" 'v === "cannot upload holiday.png: quota exceeded"' "the upload failure"
pass "the failure of an upload script names the user's file, not the staging copy ($failed)"
command_app close >/dev/null
expect_exit 0 "close after the upload"
