#!/usr/bin/env bash
# End-to-end run of image uploads through the real program: the upload service with real child
# processes through the host's runner (a script that records its arguments, a PicGo found on
# PATH, one that fails, one that outlives the time-out), five images of one name at once, and an
# image file dropped on the window, which only folders and Markdown files are taken from.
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

js() { node -e 'console.log(JSON.stringify(process.argv[1]))' "$1"; }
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

destroy_from_page "window_destroy"
