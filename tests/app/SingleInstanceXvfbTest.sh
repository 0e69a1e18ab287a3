#!/usr/bin/env bash
# Starts the built Vistrel in its own Xvfb server and drives it with xdotool:
#   - the first start shows the main window "Vistrel_Form";
#   - a second start shows an error box (no main window of its own) and, once the box
#     is confirmed, exits with status 0;
#   - the first program keeps running with its window.
# The programs use a runtime folder of the test's own, so a real Vistrel of the same
# user is never seen or disturbed.
set -euo pipefail

vistrel=${1:?usage: $0 path/to/Vistrel}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# An X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
# The settings file lives beside the executable; a start writes nothing into its working
# folder, which is the test's own so that a stray file would show.
cd "$work"
program_name=$(basename "$vistrel")
case "$program_name" in *.*) program_name=${program_name%.*} ;; esac
settings="$(cd "$(dirname "$vistrel")" && pwd)/$program_name.ini"
settings_state() { if [ -e "$settings" ]; then cksum <"$settings"; else echo absent; fi; }

# Windows of process $1 whose title matches $2 (extended regex), visible only.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true; }
wait_for_window() {  # pid, title pattern -> window id
  for _ in $(seq 150); do
    local found
    found=$(windows_of "$1" "$2" | head -1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$vistrel" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
main_window=$(wait_for_window "$first" '^Vistrel_Form$') || fail "the main window did not appear"
[ "$(xdotool getwindowname "$main_window")" = "Vistrel_Form" ] || fail "wrong title"
echo "first start: window $main_window 'Vistrel_Form'"

settings_before=$(settings_state)
"$vistrel" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
box=$(wait_for_window "$second" '.') || fail "the second start showed no error box"
box_title=$(xdotool getwindowname "$box")
[ "$box_title" = "Vistrel" ] || fail "the second start showed '$box_title' instead of the error box"
[ -z "$(windows_of "$second" '^Vistrel_Form$')" ] || fail "the second start showed a main window"
echo "second start: error box '$box_title'"

# Confirm the box; the refused program ends. The box closes on the key-down, so the
# key-up finds no window: xdotool reports that, and it is expected.
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --window "$box" Return 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then fail "the second start did not end after its error box"; fi
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
echo "second start ended with status 0"

kill -0 "$first" 2>/dev/null || fail "the first program ended"
[ -n "$(windows_of "$first" '^Vistrel_Form$')" ] || fail "the first program's window is gone"
[ -z "$(ls -A "$work" | grep -v -e '^runtime$' -e '\.log$' -e '^display$')" ] ||
  fail "the refused start left files: $(ls -A "$work")"
[ "$(settings_state)" = "$settings_before" ] || fail "the refused start changed $settings"
echo "first program still running"
