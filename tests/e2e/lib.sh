# Helpers of the end-to-end runs: a virtual display, isolated homes, starting the program and
# talking to it over its test control channel. Sourced by every suite, which then calls
# e2e_begin.

E2E_TIMEOUT=${E2E_TIMEOUT:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Sets up a suite: the executables of BUILD_DIR, an empty test-output/OUTPUT, a work folder that
# goes at the end, the web view's workarounds and a virtual display. At the end the program's
# process group (app_pid), the WebDriver's (driver_pid), a test server (server_pid), the
# clipboard's owner (clipboard_pid) and the display are stopped, and the program's output is
# kept in test-output/OUTPUT.
e2e_begin() {
  build_dir=$(cd "$2" && pwd)
  exe="$build_dir/dreva-markdown-test"
  release="$build_dir/dreva-markdown"
  output="$root/test-output/$1"
  rm -rf "$output"
  mkdir -p "$output"
  work=$(mktemp -d)
  xvfb_pid="" app_pid="" driver_pid="" server_pid="" clipboard_pid=""
  trap e2e_end EXIT
  # Workarounds for CI machines, here and nowhere in the program: a virtual display has no GPU
  # buffers to share, and a container may refuse the user namespaces of WebKit's sandbox.
  export WEBKIT_DISABLE_DMABUF_RENDERER=1
  if ! bwrap --ro-bind / / --unshare-all true 2>/dev/null; then
    export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
  fi
  export NO_AT_BRIDGE=1
  # A build with AddressSanitizer (make test's): GTK and WebKit keep caches to the end of the
  # process, so leaks are not looked for; every other report fails the suite (see below).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  start_display
}

e2e_end() {
  local status=$?
  set +e
  # Each start runs in its own process group: the program, its bus and its web processes.
  [[ -n "$app_pid" ]] && { kill -- "-$app_pid" 2>/dev/null || kill "$app_pid" 2>/dev/null; }
  [[ -n "$driver_pid" ]] && kill -- "-$driver_pid" 2>/dev/null
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  [[ -n "$clipboard_pid" ]] && kill "$clipboard_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  cp "$work"/*.out "$work"/*.err "$output"/ 2>/dev/null
  rm -rf "$work"
  check_program_output "$output" || status=1
  exit "$status"
}

# What the program prints when GLib or GTK caught a fault (criticals of any domain, warnings of
# GLib's and GTK's own domains) and what AddressSanitizer reports.
glib_fault='CRITICAL \*\*|(GLib|GLib-GObject|GLib-GIO|Gtk|Gdk|GdkPixbuf)-WARNING \*\*|ERROR: AddressSanitizer'
# Fails when a log of the program in FOLDER (its *.out and *.err; the WebDriver's and the test
# server's logs are not the program's) holds such a line.
check_program_output() {
  local found
  found=$(find "$1" -maxdepth 1 \( -name '*.out' -o -name '*.err' \) ! -name 'webdriver.*' \
    ! -name 'http-server.*' -print0 | xargs -0 -r grep -HE -- "$glib_fault")
  [[ -z "$found" ]] && return 0
  echo "e2e FAIL: the program reported faults:" >&2
  printf '%s\n' "$found" | head -n 40 >&2
  return 1
}

fail() {
  echo "e2e FAIL: $*" >&2
  exit 1
}

pass() { echo "e2e ok: $*"; }

# Starts Xvfb on a free display number and exports DISPLAY. Key auto-repeat is off: on a loaded
# machine a key release that comes late would otherwise type the key twice. No reset: the server
# otherwise starts itself again whenever its last client goes, between one program and the next,
# and a program connecting meanwhile ends with "cannot open display".
start_display() {
  local display_file="$work/display"
  Xvfb -displayfd 3 -r -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
  done
  [[ -s "$display_file" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$display_file")"
}

# Points HOME and the XDG folders at $work/home-NAME, so no run sees another's data.
use_home() {
  local home="$work/home-$1"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  export XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
}

# Starts EXE in the background with its own session bus; the rest of the arguments are
# VAR=value pairs, then optionally "--" and the program's own arguments. Sets app_pid,
# app_out, app_err, app_control.
start_app() {
  local exe=$1 name=$2
  shift 2
  local vars=()
  while (($#)) && [[ "$1" != "--" ]]; do
    vars+=("$1")
    shift
  done
  (($#)) && shift
  app_out="$work/$name.out" app_err="$work/$name.err" app_control="$work/$name.control"
  rm -f "$app_control"
  # Open to a program started as another user; the work folder is the test's own.
  mkfifo -m 0666 "$app_control"
  setsid env ${vars[@]+"${vars[@]}"} DREVA_TEST_CONTROL="$app_control" \
    dbus-run-session -- "$exe" "$@" >"$app_out" 2>"$app_err" &
  app_pid=$!
}

# Starts EXE as start_app does under NAME, but with no session bus at all (an address where
# nothing listens, so nothing is autolaunched): no keyring can answer or prompt.
start_app_without_bus() {
  local exe=$1 name=$2
  app_out="$work/$name.out" app_err="$work/$name.err" app_control="$work/$name.control"
  rm -f "$app_control"
  mkfifo "$app_control"
  setsid env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus-here" DREVA_TEST_CONTROL="$app_control" \
    "$exe" >"$app_out" 2>"$app_err" &
  app_pid=$!
}

# Starts EXE (with ARGS) as start_app does under NAME, inside a private session with its own
# unlocked keyring (tests/host/services/keyring_session.sh); keyring_lookup NAME reads the AI
# key's entry on that session's bus.
start_app_with_keyring() {
  local name=$1 exe=$2
  shift 2
  start_app bash "$name" -- "$root/tests/host/services/keyring_session.sh" --inside \
    bash -c 'printf %s "$DBUS_SESSION_BUS_ADDRESS" >"$0"; exec "$@"' "$work/$name.bus" "$exe" "$@"
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    [[ -s "$work/$name.bus" ]] && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the keyring session of $name did not report its bus"
}

# The AI key as secret-tool finds it on the bus of NAME's keyring session; every call has a
# time limit.
keyring_lookup() {
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/$1.bus") timeout 10 \
    secret-tool lookup service app.dreva.markdown account ai.apiKey 2>/dev/null || true
}

# Waits until FILE holds a line matching the extended regular expression PATTERN.
wait_for_line() {
  local file=$1 pattern=$2
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
  echo "--- stdout"; cat "$app_out"; echo "--- stderr"; tail -n 40 "$app_err"
  fail "no line matching '$pattern' in $file"
}

# Sends the command NAME with its argument over the control channel and prints the detail
# of its answer; an answer other than ok fails the run, and so does none within answer_wait
# seconds (E2E_TIMEOUT unless set).
command_app() {
  local name=$1 line="$1${2:+ $2}" before answer
  before=$(grep -c "^dreva-test: $name " "$app_out" || true)
  timeout 10 bash -c 'printf "%s\n" "$1" >"$2"' _ "$line" "$app_control" ||
    fail "cannot send '$name' to the program"
  for _ in $(seq $((${answer_wait:-$E2E_TIMEOUT} * 10))); do
    if (($(grep -c "^dreva-test: $name " "$app_out" || true) > before)); then
      answer=$(grep "^dreva-test: $name " "$app_out" | tail -n1)
      [[ "$answer" == "dreva-test: $name ok"* ]] || fail "$name answered: $answer"
      printf '%s' "${answer#"dreva-test: $name ok "}"
      return 0
    fi
    sleep 0.1
  done
  fail "no answer to '$name'"
}

# Runs BODY (an async function body) in the page and prints the JSON value it settles with; the
# control channel takes one line, so line breaks of BODY become spaces.
page_async() { command_app async "$(printf '%s' "$1" | tr '\n' ' ')"; }

# What page_until declares before its expressions: t, the page's test handle. A suite may set it
# to its own declarations (which must declare t as well).
page_parts='const t = window.__DREVA_TEST_PAGE__;'
# Waits in the page until CONDITION holds and prints the JSON of VALUE (true when not given);
# both are expressions over page_parts. A condition that never holds within E2E_TIMEOUT fails
# the run, naming it and VALUE as it is then: a wait that ran out must not pass as one that
# ended. A held condition answers VALUE itself, unwrapped: checks compare its JSON as the
# channel gives it.
page_until() {
  local answer never='{"neverHeld":'
  # The page gives up after E2E_TIMEOUT seconds; its answer is awaited longer, so that it comes.
  answer=$(answer_wait=$((E2E_TIMEOUT * 2)) page_async "$page_parts const __end = Date.now() + $E2E_TIMEOUT * 1000;
    let __held = !!($1);
    while (!__held && Date.now() < __end) { await new Promise((r) => setTimeout(r, 50)); __held = !!($1); }
    const __value = ${2:-true};
    return __held ? __value : { neverHeld: __value ?? null };") || exit 1
  [[ "$answer" == "$never"* ]] || { printf '%s' "$answer" && return 0; }
  answer=${answer#"$never"}
  fail "never held within $E2E_TIMEOUT s: $1 (then ${2:-true} is ${answer%\}})"
}

# Has the page keep in t.discardAnswers each answer its unsaved-changes question got: a step sees
# from it that a close request reached the page and was answered.
watch_discard_answers() {
  page_async "const t = window.__DREVA_TEST_PAGE__, s = t.app.session, ask = s.confirmDiscard.bind(s);
    t.discardAnswers = [];
    s.confirmDiscard = async () => { const answer = await ask(); t.discardAnswers.push(answer); return answer; };
    return true;" >/dev/null
}

# TEXT as a JavaScript string literal.
js() { node -e 'console.log(JSON.stringify(process.argv[1]))' -- "$1"; }

# Clicks with the pointer the middle of the page's element that the expression ELEMENT gives,
# once no animation that ends is running: an opening dialog slides in, and a place read during
# the slide is not where the element stops. Where the page's origin lies on the screen is found
# first: the pointer goes to a known point and the page says where it saw it.
click_element() {
  local box seen window_id x y WINDOW X Y WIDTH HEIGHT SCREEN
  box=$(page_until "$1 && document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity)" \
    "(() => { const r = $1.getBoundingClientRect();
       return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")
  window_id=$(xdotool search --sync --name 'Dreva Markdown$' | head -n1)
  xdotool windowfocus --sync "$window_id"
  page_async "window.__pointer = null; addEventListener('mousemove', (e) => (window.__pointer ??= [e.clientX, e.clientY])); return true;" >/dev/null
  eval "$(xdotool getwindowgeometry --shell "$window_id")"
  xdotool mousemove --sync $((X + 300)) $((Y + 300))
  seen=$(page_until 'window.__pointer' 'window.__pointer')
  read -r x y < <(node -e 'const [b, s] = process.argv.slice(1).map(JSON.parse); console.log(300 - s[0] + b[0], 300 - s[1] + b[1])' "$box" "$seen")
  xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
}

# Calls a host command on the wire with NAME and the JSON ARGS; prints {status, text}.
host_call() { page_async "return await window.__e2e.call('$1', $2);"; }

# Puts the probe's helpers (window.__e2e) into the page and checks the bridge's object is there.
arm_probe() {
  local armed
  armed=$(command_app eval "$(grep -v '^//' "$here/bridge-probe.js" | tr '\n' ' ')")
  [[ "$armed" == '"object"' ]] || fail "the bridge's bootstrap object is missing: $armed"
}

# Has the page call window_destroy (after the control channel's answer: the call itself never
# answers, page and window go with it) and expects the program to end with status 0.
destroy_from_page() {
  local call="fetch(new URL(ipc.path + 'window_destroy', location.href), { method: 'POST', body: '{}',
    headers: { 'Dreva-Token': ipc.token, 'Content-Type': 'application/json' } })"
  command_app eval "$(printf '%s' "setTimeout(() => { const ipc = window.__DREVA_IPC__; $call; }, 300); 'sent'" |
    tr '\n' ' ')" >/dev/null
  expect_exit 0 "$1"
}

# Waits for the program to end and checks its exit status.
expect_exit() {
  local want=$1 what=$2 status=0
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    kill -- "-$app_pid"
    fail "$what: the program did not end"
  fi
  wait "$app_pid" || status=$?
  ((status == want)) || { tail -n 20 "$app_err"; fail "$what: exit status $status, expected $want"; }
}

# Runs EXE to its end (no control channel) and checks exit status and a line of stderr.
expect_start_failure() {
  local what=$1 exe=$2 message=$3
  shift 3
  local err="$work/fail-$what.err" out="$work/fail-$what.out" status=0
  timeout "$E2E_TIMEOUT" env "$@" dbus-run-session -- "$exe" </dev/null >"$out" 2>"$err" || status=$?
  ((status == 101)) || { cat "$err"; fail "$what: exit status $status, expected 101"; }
  grep -Fq -- "$message" "$err" || { cat "$err"; fail "$what: no '$message' on stderr"; }
  ! grep -q "page loaded" "$out" "$err" || fail "$what: the page loaded"
  pass "$what: exit 101 with \"$message\""
}

# Starts tests/e2e/http-server.mjs on the loopback: sets port and other_port (its two origins),
# http_log (one line per event of a response) and server_pid.
start_http_server() {
  local ports="$work/http.ports"
  http_log="$work/http.log"
  : >"$http_log"
  node "$root/tests/e2e/http-server.mjs" "$ports" "$http_log" >"$work/http-server.out" 2>"$work/http-server.err" &
  server_pid=$!
  for _ in $(seq 100); do
    [[ -s "$ports" ]] && break
    sleep 0.1
  done
  [[ -s "$ports" ]] || fail "the test's HTTP server did not start: $(cat "$work/http-server.err")"
  read -r port other_port <"$ports"
}

# Lets the test server finish the response it holds under NAME.
release() { node -e 'fetch(process.argv[1]).then((r) => r.text()).then(console.log)' "http://127.0.0.1:$port/release/$1"; }

# Polls the test server's log for a line, with a generous bound.
wait_for_server() {
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    grep -Fxq -- "$1" "$http_log" && return 0
    sleep 0.1
  done
  fail "the test's HTTP server never logged '$1': $(cat "$http_log")"
}

# Puts FILE on the X clipboard as TARGET and waits until the clipboard offers it. The owner,
# xclip in the foreground (clipboard_pid), serves it until the next call or the suite's end.
hold_clipboard() {
  local target=$1 file=$2
  if [[ -n "$clipboard_pid" ]]; then
    kill "$clipboard_pid" 2>/dev/null || true
    wait "$clipboard_pid" 2>/dev/null || true
  fi
  xclip -quiet -selection clipboard -t "$target" -i "$file" >"$work/xclip.log" 2>&1 &
  clipboard_pid=$!
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qxF -- "$target" && return 0
    sleep 0.1
  done
  fail "the X clipboard never offered $target: $(cat "$work/xclip.log")"
}

# Checks a JSON value with a JavaScript expression over `v`.
json_check() {
  local json=$1 expression=$2 what=$3
  node -e 'const v = JSON.parse(process.argv[1]); if (!(eval(process.argv[2]))) process.exit(1);' \
    "$json" "$expression" || fail "$what: $json does not satisfy $expression"
}

# Starts WebKitWebDriver on a free port with its own session bus and waits until it answers.
# Sets driver_port, driver_log and driver_pid.
start_webdriver() {
  driver_port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
  driver_log="$work/webdriver.err"
  setsid dbus-run-session -- WebKitWebDriver --port="$driver_port" >"$driver_log" 2>&1 &
  driver_pid=$!
  for _ in $(seq $((E2E_TIMEOUT * 10))); do
    node -e 'fetch(process.argv[1]).then(() => process.exit(0), () => process.exit(1))' \
      "http://127.0.0.1:$driver_port/status" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the WebDriver did not answer: $(tail -n 20 "$driver_log")"
}
