#!/usr/bin/env bash
# End-to-end run of image uploads through the real program: the upload service with real child
# processes through the host's runner (a script that records its arguments, a PicGo found on
# PATH, one that fails, one that outlives the time-out), five images of one name at once, an
# image file dropped on the window, which only folders and Markdown files are taken from, and
# images, text and HTML, alone or together, pasted with Ctrl+V from the X clipboard, a screenshot
# of megabytes from xclip, and an image whose owner ends when asked for it.
#   bash tests/e2e/upload.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-upload "${1:-build}"
use_home upload

tools="$here/upload-tools"
docs="$work/my docs (1)"
mkdir -p "$docs"
printf '# note\n' >"$docs/note.md"
record="$work/record.txt"
start_app "$exe" upload "PATH=$tools/bin:$PATH" "UPLOAD_RECORD=$record"
wait_for_line "$app_err" 'page loaded'

note=$(js "$docs/note.md")
temp=$(page_async "return await window.__DREVA_TEST_PAGE__.invoke('path_resolve_directory', { directory: 'temp' });")

# Uploads a file NAME with the settings SETTINGS (an object literal) through a new upload service;
# prints its answer or {error}, with the staging folders left in the private temporary folder.
upload_with() {
  page_async "const t = window.__DREVA_TEST_PAGE__; const settings = $2; let answer;
    const service = new t.UploadService($note, { getItem: (key) => settings[key] });
    const file = { name: $(js "$1"), mime: 'image/png', bytes: new TextEncoder().encode('PNG ' + $(js "$1")) };
    try { answer = await service.upload(file); } catch (e) { answer = { error: e.message }; }
    const entries = await t.invoke('fs_read_dir', { path: $temp });
    return { ...answer, left: entries.map((e) => e.name).filter((n) => n.startsWith('dreva-upload-')) };"
}

echo "== a script, split into words and run without a shell in the document's folder"
script=$(js "\"$tools/echo-args\" --flag 'two words' \$HOME;")
answer=$(upload_with 'shot 1.png' "{ 'upload.mode': 'script', 'upload.script': $script }")
json_check "$answer" 'v.url === "https://img.example/echo.png" && v.msg === "shot 1.png" && v.left.length === 0' "the script's answer"
mapfile -t lines <"$record"
[[ "${lines[0]}" == "$(cd "$docs" && pwd -P)" ]] || fail "the script ran in ${lines[0]}"
[[ "${lines[1]}" == "--flag" && "${lines[2]}" == "two words" && "${lines[3]}" == '$HOME;' ]] ||
  fail "the script's arguments: ${lines[*]:1:3}"
staged_pattern="^${temp//\"/}/dreva-upload-[0-9]+-[0-9a-f]{16}/shot_1\.png\$"
[[ "${lines[4]}" =~ $staged_pattern ]] || fail "the staged path ${lines[4]}"
[[ "${lines[5]}" == "PNG shot 1.png" ]] || fail "the staged content: ${lines[5]}"
[[ "${lines[6]}" == 700 ]] || fail "the staging folder's mode is ${lines[6]}"
[[ ! -e "${lines[4]%/*}" ]] || fail "the staging folder ${lines[4]%/*} is still there"
pass "the script got its words and the staged path (in a folder of mode 700), ran in the document's folder; the folder went"

echo "== PicGo found on PATH, one that fails, one that outlives the time-out, one that does not exist"
json_check "$(upload_with 'a.png' "{ 'upload.mode': 'picgo' }")" \
  'v.url === "https://img.example/a.png" && v.msg === "a.png" && v.left.length === 0' "PicGo on PATH"
pass "PicGo on PATH: the address after its success line"
failing=$(js "  $tools/picgo-fails ")
json_check "$(upload_with 'a.png' "{ 'upload.mode': 'picgo', 'upload.picgoPath': $failing }")" \
  'v.error === "[PicGo ERROR]: token expired" && v.left.length === 0' "a failing PicGo"
pass "a PicGo that exits with 3: its trimmed error output is the message"
sleeps=$(js "$tools/sleeps")
json_check "$(upload_with 'a.png' "{ 'upload.mode': 'script', 'upload.script': $sleeps, 'upload.timeoutMs': 0 }")" \
  'v.error === "command timed out after 1000ms" && v.left.length === 0' "a script past the time-out"
pass "a script past the time-out of 0 (counted as 1000 ms) fails with the runner's text"
json_check "$(upload_with 'a.png' "{ 'upload.mode': 'script', 'upload.script': 'no-such-uploader-e2e' }")" \
  'v.error.startsWith("failed to spawn `no-such-uploader-e2e`") && v.left.length === 0' "a missing program"
json_check "$(upload_with 'a.png' "{ 'upload.mode': 'upic' }")" \
  'v.error === "uPic 仅支持 macOS" && v.left.length === 0' "uPic on Linux"
pass "a missing program and uPic on Linux fail with their texts; no staging folder is left after any of them"

echo "== five images named image.png at once"
page_async "const t = window.__DREVA_TEST_PAGE__; const settings = { 'upload.mode': 'local', 'upload.directory': 'assets' };
  const uploads = [1, 2, 3, 4, 5].map((n) => new t.UploadService($note, { getItem: (key) => settings[key] })
    .upload({ name: 'image.png', mime: 'image/png', bytes: new TextEncoder().encode('PNG ' + n) }));
  return (await Promise.all(uploads)).map((r) => r.url);" >"$work/urls.json"
json_check "$(cat "$work/urls.json")" 'new Set(v).size === 5 && v.every((u) => /^assets\/image-[0-9]+(-[0-9]+)?\.png$/.test(u))' "five addresses"
contents=$(for f in "$docs"/assets/image-*.png; do cat "$f"; echo; done | sort | tr '\n' ,)
[[ "$contents" == "PNG 1,PNG 2,PNG 3,PNG 4,PNG 5," ]] ||
  fail "the copies: $(ls "$docs/assets") holding '$contents'"
pass "five uploads of image.png at once gave five files with their own contents"

echo "== an image file dropped on the window, upload mode local"
mkdir -p "$work/pictures"
cp "$root/icons/32x32.png" "$work/pictures/shot.png"
printf 'dropped after\n' >"$work/pictures/after.md"
# Saving the settings rebuilds the editor with the uploader; only folders and Markdown files are
# taken from a drop on the window, so the image changes nothing and the Markdown file dropped
# after it opens.
page_async "const t = window.__DREVA_TEST_PAGE__;
  await t.config.setMany({ 'upload.mode': 'local', 'upload.directory': 'assets' });
  await t.app.session.openDocument($note);
  t.app.createEditor(t.app.buildBoot());
  return true;" >/dev/null
command_app drop "{\"paths\":[$(js "$work/pictures/shot.png")],\"position\":{\"x\":40,\"y\":40}}" >/dev/null
command_app drop "{\"paths\":[$(js "$work/pictures/after.md")],\"position\":{\"x\":40,\"y\":40}}" >/dev/null
for _ in $(seq $((E2E_TIMEOUT * 10))); do
  text=$(command_app eval "window.__DREVA_TEST_PAGE__.editor.getMarkdown()")
  [[ "$text" == '"dropped after\n"' ]] && break
  sleep 0.1
done
json_check "$text" 'v === "dropped after\n"' "the text after the drops"
[[ ! -e "$docs/assets/shot.png" && -z "$(find "$docs" -name 'shot*')" ]] || fail "the dropped image was copied: $(find "$docs" -name 'shot*')"
pass "an image file dropped on the window is ignored; a Markdown file dropped after it opens"

echo "== Ctrl+V with a screenshot, a copied image file and text on the X clipboard"
# WebKitGTK's paste event carries neither a screenshot nor copied files: the page asks the host,
# which reads the clipboard, and the image goes in as a dropped one does (upload mode local).
cp "$root/icons/32x32.png" "$work/pictures/my shot.png"
page_async "const t = window.__DREVA_TEST_PAGE__; await t.app.session.openDocument($note); t.app.updateEditorContent();
  const v = t.editor.view; v.dispatch({ selection: { anchor: v.state.doc.length } }); v.focus();
  return true;" >/dev/null
window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
xdotool windowfocus --sync "$window_id"

# Holds FILE on the clipboard as TARGET, presses Ctrl+V and waits until the document holds
# TEXT; prints the document as JSON.
paste_until() {
  hold_clipboard "$1" "$2"
  xdotool key --clearmodifiers ctrl+v
  page_until "t.editor.getMarkdown().includes($(js "$3"))" 't.editor.getMarkdown()'
}
# The file that the image link named NAME points at in the document DOC (JSON).
linked_file() {
  node -e 'const [doc, name, docs] = process.argv.slice(1); const open = `![${name}](`;
    const link = JSON.parse(doc).split("\n").find((l) => l.startsWith(open) && l.endsWith(")"));
    console.log(link ? docs + "/" + decodeURI(link.slice(open.length, -1)) : "(no link)");' "$1" "$2" "$docs"
}
shot="$work/pictures/my shot.png"

doc=$(paste_until image/png "$shot" '![image.png](')
json_check "$doc" '/^# note\n!\[image\.png\]\(assets\/image-[0-9]+\.png\)\n$/.test(v)' "the text after the screenshot"
copy=$(linked_file "$doc" image.png)
cmp -s "$copy" "$shot" || fail "the screenshot's copy $copy differs from what the clipboard held"
pass "a screenshot (image/png) went in as an image link; its bytes were copied unchanged beside the document"

printf 'file://%s\r\n' "$(node -p 'encodeURI(process.argv[1])' "$shot")" >"$work/uri-list"
doc=$(paste_until text/uri-list "$work/uri-list" '![my shot.png](')
json_check "$doc" '/\)\n!\[my shot\.png\]\(assets\/my_shot-[0-9]+\.png\)\n$/.test(v)' "the text after the copied file"
copy=$(linked_file "$doc" 'my shot.png')
cmp -s "$copy" "$shot" || fail "the copied file's copy $copy differs from the file"
pass "a copied image file (text/uri-list) went in under its own name, copied beside the document"

printf 'pasted words' >"$work/words.txt"
doc=$(paste_until UTF8_STRING "$work/words.txt" 'pasted words')
json_check "$doc" '/^# note\n!\[image\.png\]\([^)]*\)\n!\[my shot\.png\]\([^)]*\)\npasted words$/.test(v)' \
  "the text after a text paste"
pass "text on the clipboard is pasted by the editor as text"

# A copy in a web browser: the selection as HTML and as text at once. WebKit hands the page its
# HTML with the spaces beside tags written as no-break spaces.
printf '<p>A <b>bold</b> word and <a href="https://e.example/">a link</a> here</p>' >"$work/page.html"
printf 'A bold word and a link here' >"$work/page.txt"
cc -O2 -o "$work/clipboard-owner" "$here/clipboard-owner.c" $(pkg-config --cflags --libs gtk+-3.0) ||
  fail "the clipboard owner did not build"
# Puts TYPE FILE pairs on the X clipboard at once (tests/e2e/clipboard-owner.c), as the owner
# clipboard_pid, and waits until it holds the clipboard.
own_clipboard() {
  kill "$clipboard_pid" 2>/dev/null || true
  wait "$clipboard_pid" 2>/dev/null || true
  "$work/clipboard-owner" "$@" >"$work/clipboard-owner.log" 2>&1 &
  clipboard_pid=$!
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    grep -q '^ready' "$work/clipboard-owner.log" && return 0
    sleep 0.1
  done
  fail "the clipboard owner did not start: $(cat "$work/clipboard-owner.log")"
}
own_clipboard text/html "$work/page.html" text "$work/page.txt"
xdotool key --clearmodifiers ctrl+v
doc=$(page_until 't.editor.getMarkdown().includes("here")' 't.editor.getMarkdown()')
json_check "$doc" 'v.endsWith("pasted wordsA **bold** word and [a link](https://e.example/) here")' \
  "the text after a paste copied in a browser"
pass "HTML and text copied together are pasted as Markdown with plain spaces"

# HTML alone, as some programs copy it: WebKitGTK gives the page no text for it, and its markup
# as the URI list.
printf '<p>Some <i>more</i></p>' >"$work/alone.html"
doc=$(paste_until text/html "$work/alone.html" '*more*')
json_check "$doc" 'v.endsWith(" hereSome *more*")' "the text after a paste of HTML alone"
pass "HTML alone on the clipboard is pasted as Markdown, not as its markup"

# "Copy image" in a web browser: the image itself and the HTML of its <img>, no text. WebKitGTK
# hands the page only the HTML, which shows no text; the image is uploaded as a screenshot is, and
# the keys typed next go after its line.
printf '<meta charset="utf-8"><img src="https://e.example/shot.png" alt="shot">' >"$work/image.html"
own_clipboard image/png "$shot" text/html "$work/image.html"
xdotool key --clearmodifiers ctrl+v
page_until 't.editor.getMarkdown().endsWith(".png)\n")' 'true' >/dev/null
xdotool type --delay 40 'next'
doc=$(page_until 't.editor.getMarkdown().endsWith("next")' 't.editor.getMarkdown()')
json_check "$doc" '/ hereSome \*more\*!\[image\.png\]\(assets\/image-[0-9]+\.png\)\nnext$/.test(v)' \
  "the text after a paste of an image copied in a browser"
copy="$docs/$(node -e 'console.log(/\*more\*!\[image\.png\]\(([^)]*)\)/.exec(JSON.parse(process.argv[1]))[1])' "$doc")"
cmp -s "$copy" "$shot" || fail "the copied image's copy $copy differs from what the clipboard held"
pass "an image copied with its HTML went in as an image link, its bytes copied beside the document, the caret after it"

echo "== a screenshot of megabytes held by xclip, pasted twice"
# An image this large goes over in parts, and xclip serves one transfer at a time: the host's
# request for the picture, made while GTK was still closing its answer on the offered types, came
# back cut off at once, and the next never came.
node -e 'const z = require("node:zlib"), [w, h] = [1200, 1000];
  const raw = require("node:crypto").randomBytes((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) raw[y * (w * 3 + 1)] = 0;
  const chunk = (type, data) => { const body = Buffer.concat([Buffer.from(type), data]);
    const length = Buffer.alloc(4), crc = Buffer.alloc(4);
    length.writeUInt32BE(data.length); crc.writeUInt32BE(z.crc32(body));
    return Buffer.concat([length, body, crc]); };
  const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(w); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  process.stdout.write(Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), chunk("IHDR", ihdr),
    chunk("IDAT", z.deflateSync(raw, { level: 1 })), chunk("IEND", Buffer.alloc(0))]));' >"$work/pictures/large.png"
hold_clipboard image/png "$work/pictures/large.png"
for round in first second; do
  links=$(page_until 'true' 't.editor.getMarkdown().split("![image.png](").length')
  xdotool key --clearmodifiers ctrl+v
  doc=$(page_until "t.editor.getMarkdown().split('![image.png](').length > $links" 't.editor.getMarkdown()')
  copy="$docs/$(node -e 'const links = JSON.parse(process.argv[1]).match(/!\[image\.png\]\([^)]*\)/g);
    console.log(links.length > process.argv[2] - 1 ? links.at(-1).slice(13, -1) : "(no new link)")' "$doc" "$links")"
  cmp -s "$copy" "$work/pictures/large.png" || fail "the $round paste: $copy differs from the $(stat -c %s "$work/pictures/large.png") bytes held"
done
json_check "$(command_app dialogs)" '!v.some((d) => d.message.includes("剪贴板"))' "no clipboard failure shown"
pass "a screenshot of $(($(stat -c %s "$work/pictures/large.png") / 1000000)) MB held by xclip went in whole, twice"

echo "== Ctrl+V while the image's owner ends"
# A screenshot tool that quits or crashes once asked for its image: GTK waits for it a while
# (30 s) and gets nothing. The paste then says so, where it used to end in silence.
own_clipboard '!image/png' "$shot"
xdotool key --clearmodifiers ctrl+v
told=""
for _ in $(seq $((E2E_TIMEOUT * 4))); do
  told=$(command_app dialogs)
  node -e 'process.exit(JSON.parse(process.argv[1]).some((d) => d.message.startsWith("无法读取剪贴板中的图片: ")) ? 0 : 1)' "$told" && break
  sleep 0.5
done
json_check "$told" 'v.some((d) => d.message.startsWith("无法读取剪贴板中的图片: 复制图片的程序没有交出"))' \
  "the message of a paste whose image never came"
json_check "$(page_until 'true' 't.editor.getMarkdown()')" "v === $doc" "the text after a paste whose image never came"
kill -0 "$clipboard_pid" 2>/dev/null && fail "the clipboard's owner was never asked for its image"
pass "an image whose owner ended when asked for it is named in a message; the text stays as it was"

destroy_from_page "window_destroy"
