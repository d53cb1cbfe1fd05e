#!/usr/bin/env bash
# Drives the real program on a private Xvfb display as a user would, with the keyboard and
# pointer only: open a sample chart through the file dialog, load its calibration with the Load
# button, set the negative and the rotation on the Picture page where the sample needs them,
# trace it (F9), save the data through the save dialog (F2), quit (Ctrl+Q); then the saved
# numbers are compared with the curve the sample was drawn from, and a screenshot of the traced
# chart is kept.
#   tests/e2e/run-e2e.sh [program] [output folder]
# The program defaults to build/vantrel; the output folder (data, screenshots, logs) to a new
# temporary folder. The whole run ends within three minutes whatever happens.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [ "${1:-}" != "--inside" ]; then
  program=$(realpath "${1:-$root/build/vantrel}")
  out=${2:-$(mktemp -d /tmp/vantrel-e2e.XXXXXX)}
  mkdir -p "$out"
  out=$(realpath "$out")
  for tool in Xvfb xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
  done
  [ -x "$program" ] || { echo "no program at $program"; exit 1; }
  echo "output in $out"
  # The X server picks a free display itself (-displayfd): xvfb-run -a checks for a free number
  # and starts the server in two steps, so two runs starting together may take the same one.
  # The background job opens (and empties) the display file only once it runs: the number of
  # an earlier run left in a reused output folder must not be read meanwhile.
  rm -f "$out/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$out/display" 2> "$out/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null || true' EXIT
  display=
  for _ in $(seq 50); do
    display=$(head -1 "$out/display" 2> /dev/null || true)
    [[ $display =~ ^[0-9]+$ ]] && break
    display=
    sleep 0.1
  done
  [ -n "$display" ] || { echo "FAIL: the X server did not start"; exit 1; }
  status=0
  DISPLAY=:$display timeout -k 5 165 "$0" --inside "$program" "$out" || status=$?
  [ $status -eq 124 ] && echo "FAIL: the run took longer than its time limit"
  exit $status
fi

program=$2
out=$3
samples=$root/samples

# The main window's layout is fixed by the seeded settings (window at 0,0, 1000x680, toolbar on
# top, toolbox and table docked on the right; no window manager, so no frames): these are the
# pointer positions of the controls the script clicks.
readonly LOAD_AT="919 355"        # "Load" on the Axes page
readonly PICTURE_TAB_AT="926 87"  # the "Picture" page's tab
readonly NEGATIVE_AT="805 254"    # "Negative" on the Picture page
readonly ROTATE_AT="885 198"      # the "Rotate" field on the Picture page

log() { echo "[$(date +%T)] $*"; }

# Polls for a visible window whose name matches the pattern; prints its id.
wait_window() {
  local pattern=$1 limit=${2:-15} t=0 id
  while [ "$t" -lt $((limit * 5)) ]; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2> /dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2; t=$((t + 1))
  done
  log "no window named /$pattern/ after ${limit}s" >&2
  return 1
}

wait_gone() {
  local pattern=$1 limit=${2:-15} t=0
  while [ "$t" -lt $((limit * 5)) ]; do
    xdotool search --onlyvisible --name "$pattern" > /dev/null 2>&1 || return 0
    sleep 0.2; t=$((t + 1))
  done
  log "window /$pattern/ still open after ${limit}s" >&2
  return 1
}

wait_file() {
  local path=$1 limit=${2:-15} t=0
  while [ "$t" -lt $((limit * 5)) ]; do
    [ -s "$path" ] && return 0
    sleep 0.2; t=$((t + 1))
  done
  log "no file $path after ${limit}s" >&2
  return 1
}

focus() { xdotool windowfocus "$1" 2> /dev/null || true; sleep 0.3; }

click_at() {
  # shellcheck disable=SC2086
  xdotool mousemove $1 sleep 0.2 click 1
  sleep 0.4
}

# Presses a key on the main window until a window of the given name opens: keys wait while a
# trace runs, so a slow trace (a sanitizer build) only delays the dialog.
press_until_window() {
  local main=$1 key=$2 pattern=$3 limit=$4 t=0
  while [ "$t" -lt "$limit" ]; do
    focus "$main"
    xdotool key "$key"
    wait_window "$pattern" 1 > /dev/null 2>&1 && return 0
    t=$((t + 1))
  done
  log "no window /$pattern/ after pressing $key for ${limit}s" >&2
  return 1
}

# Types a name into the file dialog that has just opened and accepts it.
answer_dialog() {
  local title=$1 text=$2 id
  id=$(wait_window "$title" 15) || return 1
  focus "$id"
  xdotool key --delay 50 ctrl+a
  xdotool type --delay 30 "$text"
  sleep 0.3
  xdotool key Return
  wait_gone "$title" 15
}

screenshot() {
  xwd -root -silent -out "$1.xwd"
  # A PNG as well when the real converter is there; the XWD file is the screenshot otherwise.
  if [ -x /usr/bin/convert ] && /usr/bin/convert "$1.xwd" "$1.png" 2> /dev/null; then
    rm -f "$1.xwd"
  fi
}

# One sample: a fresh settings folder, the program, the user's steps, the check.
run_sample() {
  local name=$1 negative=$2 rotate=$3 tol=$4 margin=$5 minpoints=$6
  local home=$out/$name.home dat=$out/$name.dat pid main status=0
  rm -rf "$home" "$dat"
  mkdir -p "$home/config/Telvara Vantrel" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[WindowPosition]\nLeft=0\nTop=0\nWidth=1000\nHeight=680\nWindowState=1\nToolBar=1\n[Path]\nCurrentPath=%s/\n' \
    "$samples" > "$home/config/Telvara Vantrel/vantrel.ini"

  # The X display, whatever platform the caller's environment names (the unit tests' offscreen).
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=xcb \
    "$program" > "$out/$name.program.log" 2>&1 &
  pid=$!
  {
    main=$(wait_window "^Telvara Vantrel" 20) &&
      log "$name: main window $main" &&
      sleep 1 && focus "$main" &&
      xdotool key ctrl+o &&
      answer_dialog "$OPEN_TITLE" "$name.png" &&
      log "$name: picture opened" &&
      sleep 0.5 && focus "$main" &&
      click_at "$LOAD_AT" &&
      answer_dialog "$OPEN_TITLE" "$name.cal" &&
      log "$name: calibration loaded" &&
      sleep 0.5 && focus "$main" &&
      { [ "$negative" = 0 ] || { click_at "$PICTURE_TAB_AT" && click_at "$NEGATIVE_AT" && log "$name: negative"; }; } &&
      { [ "$rotate" = 0 ] || { click_at "$PICTURE_TAB_AT" && click_at "$ROTATE_AT" &&
        xdotool key ctrl+a && xdotool type --delay 50 "$rotate" && xdotool key Tab && sleep 0.5 &&
        log "$name: turned by $rotate degrees"; }; } &&
      focus "$main" && xdotool key F5 && sleep 0.3 &&
      xdotool key F9 && sleep 1.5 &&
      log "$name: traced" &&
      press_until_window "$main" F2 "$SAVE_TITLE" 20 &&
      answer_dialog "$SAVE_TITLE" "$dat" &&
      wait_file "$dat" 10 &&
      log "$name: saved $(wc -l < "$dat") lines" &&
      screenshot "$out/$name" &&
      focus "$main" && xdotool key ctrl+q
  } || status=1
  # The program must end by itself after Ctrl+Q; it is stopped otherwise.
  local t=0
  while kill -0 "$pid" 2> /dev/null && [ $t -lt 50 ]; do sleep 0.2; t=$((t + 1)); done
  if kill -0 "$pid" 2> /dev/null; then
    log "$name: the program did not exit; stopping it"
    screenshot "$out/$name.stuck"
    kill "$pid" 2> /dev/null || true
    status=1
  fi
  wait "$pid" 2> /dev/null || true
  if [ $status -ne 0 ] || [ ! -s "$dat" ]; then
    log "$name: FAIL (the steps did not complete)"
    return 1
  fi
  if awk -v tol="$tol" -v margin="$margin" -v minpoints="$minpoints" \
    -f "$here/check-curve.awk" "$samples/$name.curve.csv" "$dat"; then
    log "$name: PASS"
  else
    log "$name: FAIL (the data is off the true curve)"
    return 1
  fi
}

readonly OPEN_TITLE="^Open$"
readonly SAVE_TITLE="^Save As$"
failed=0
# Tolerance: 1 % of the picture's Y span (4.8 pixels). Margin: the ends of the X range, where the
# curve meets the frame. Points: at least 90 % of the plot area's 540 columns.
run_sample glow-on-dark 0 0 0.48 0.5 480 || failed=1
run_sample ink-on-white 1 0 0.72 1 480 || failed=1
# The tilted scan is turned back by its tilt first; its calibration holds for the straight sheet.
run_sample tilted-scan 1 1.5 0.036 0.06 480 || failed=1
exit $failed
