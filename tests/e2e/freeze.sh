#!/usr/bin/env bash
# The documents that once froze the window (tests/fixtures/freeze-documents.mjs), each opened
# from the command line in the real program: the preview renders it, a key typed in the middle
# reaches the editor and the preview, the page answers evals all the while, and neither the
# editor's grammar nor anything else in the page throws (no stack overflow, no crashed plugin).
#   bash tests/e2e/freeze.sh BUILD_DIR
set -euo pipefail
# A hang guard for each eval, not a speed goal (bench/freeze.mjs prints the figures): the largest
# documents take seconds to open on a loaded machine.
E2E_TIMEOUT=${E2E_TIMEOUT:-300}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"
e2e_begin e2e-freeze "${1:-build}"

fixtures="$root/tests/fixtures/freeze-documents.mjs"
# What the page logs when a parse overflows its stack or an editor plugin crashes.
thrown='RangeError|Maximum call stack|plugin crashed|Uncaught'

names=$(node --input-type=module -e "
  const { FREEZE_DOCUMENTS } = await import(process.argv[1]);
  console.log(FREEZE_DOCUMENTS.map((d) => d.name).join(' '));" "$fixtures")
for name in $names; do
  echo "== $name"
  # Writes the document and prints where the key goes.
  at=$(node --input-type=module -e "
    const { writeFileSync } = await import('node:fs');
    const { FREEZE_DOCUMENTS } = await import(process.argv[1]);
    const doc = FREEZE_DOCUMENTS.find((d) => d.name === process.argv[2]);
    const text = doc.build();
    writeFileSync(process.argv[3], text);
    console.log(doc.editAt(text));" "$fixtures" "$name" "$work/$name.md")
  use_home "$name"
  start_app "$exe" "$name" -- "$work/$name.md"
  wait_for_line "$app_err" 'page loaded'
  # Short evals until the first render: each must be answered.
  for _ in $(seq $((E2E_TIMEOUT * 5))); do
    [[ "$(command_app eval 'window.__DREVA_TEST_PAGE__.startup.firstRender !== null')" == true ]] && break
    sleep 0.2
  done
  blocks=$(command_app eval "document.querySelector('.dreva-render').childElementCount")
  ((blocks > 0)) || fail "$name: the preview shows nothing"
  window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$window_id"
  page_async "const t = window.__DREVA_TEST_PAGE__, v = t.editor.view;
    t.renders = 0; t.bus.on('preview:rendered', () => t.renders++);
    v.focus(); v.dispatch({ selection: { anchor: $at }, scrollIntoView: true }); return true;" >/dev/null
  xdotool type --delay 30 'x'
  typed=$(page_until "t.editor.view.state.doc.sliceString($at, $at + 1) === 'x' && t.renders > 0" \
    "({ key: t.editor.view.state.doc.sliceString($at, $at + 1), renders: t.renders,
        blocks: document.querySelector('.dreva-render').childElementCount })")
  json_check "$typed" 'v.key === "x" && v.renders > 0 && v.blocks > 0' "$name: the typed key"
  json_check "$(command_app eval '1 + 1')" 'v === 2' "$name: an eval after the keystroke"
  if grep -Eq "$thrown" "$app_out" "$app_err"; then
    grep -E "$thrown" "$app_out" "$app_err" | head -n 5
    fail "$name: the page threw"
  fi
  pass "$name: opened ($blocks blocks), a key typed in the middle reached the editor and the preview ($typed), nothing thrown"
  kill -- "-$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
done
echo "e2e-freeze: all passed"
