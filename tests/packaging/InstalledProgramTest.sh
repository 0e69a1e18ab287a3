#!/usr/bin/env bash
# Installs the build (cmake --install) into a prefix that the program's user cannot
# write, and runs the installed Vistrel as that user in its own Xvfb server:
#   - the main window "Vistrel_Form" appears;
#   - a click on the Parameter Adjustment box opens the installed Help.chm
#     (share/vistrel) in the CHM viewer; a second click closes that viewer, whatever its
#     title, and opens a new one;
#   - closed the way a window manager closes it, the program ends with status 0 and its
#     settings are in $HOME/.config/Vistrel/Vistrel.ini (folder for the user only),
#     nothing beside the executable; run by root, who may write bin/, the same;
#   - started with a file that is no picture (as the desktop's "Open With" would), it
#     reports that file.
# Run as root (as the tests are), the program runs as the unprivileged user "nobody"
# (or uid 65534) through setpriv; run as another user, the prefix is made read-only.
# Where that user cannot use /dev/null (some containers), the document launcher's
# scripts cannot run for it: the help is then tried as the invoking user instead.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR path/to/vistrel_close_window}
close_window=${2:?}
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; } >&2; done
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
vistrel="$prefix/bin/Vistrel"
help_chm="$prefix/share/vistrel/Help.chm"
[ -x "$vistrel" ] || fail "no installed Vistrel"
[ -f "$help_chm" ] || fail "no installed Help.chm"
[ ! -e "$prefix/bin/Help.chm" ] || fail "Help.chm beside the installed program"

# The unprivileged user, with a home and a runtime folder of its own.
# (~/.config exists, as in any desktop account: the CHM viewer keeps its own settings
# there; Vistrel makes its folder in it.)
home="$work/home"
mkdir -p "$home/.config" "$work/runtime"
chmod 700 "$work/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  uid=$(id -u nobody 2>/dev/null || echo 65534)
  gid=$(id -g nobody 2>/dev/null || echo 65534)
  chown -R "$uid:$gid" "$home" "$work/runtime"
  as_user=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups)
else
  uid=$(id -u)
  chmod -R a-w "$prefix"
fi
if "${as_user[@]}" sh -c 'test -w "$1"' sh "$prefix/bin"; then fail "the user can write $prefix/bin"; fi

# An X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

wait_for() {  # command... : until it prints something (15 s)
  for _ in $(seq 150); do
    local found
    found=$("$@" | head -1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true; }
program_pid() {  # the newest process running the installed program (procps may be absent)
  local entry newest=
  for entry in /proc/[0-9]*; do
    [ "$(tr '\0' '\n' <"$entry/cmdline" 2>/dev/null | head -1)" = "$vistrel" ] || continue
    [ -z "$newest" ] || [ "${entry#/proc/}" -gt "$newest" ] && newest=${entry#/proc/}
  done
  echo "$newest"
}

# start HOME RUNTIME [identity...] [-- ARGUMENTS]: starts the installed program with a
# plain environment (no XDG_CONFIG_HOME: the configuration folder is ~/.config); sets
# $runner (the waiting shell), $pid and $main_window.
start() {
  local home=$1 runtime=$2 identity=() arguments=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do identity+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; arguments=("$@"); }
  # The sanitizer build's settings (its suppressions of third-party findings) pass through.
  local sanitizer_settings=()
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && sanitizer_settings+=("$name=${!name}")
  done
  (cd "$home" && env -i HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin \
     LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "${sanitizer_settings[@]}" "${identity[@]}" "$vistrel" "${arguments[@]}" \
     >>"$work/vistrel.log" 2>&1) &
  runner=$!
  pids+=($runner)
  pid=$(wait_for program_pid) || fail "Vistrel did not start"
  main_window=$(wait_for windows_of "$pid" '^Vistrel_Form$') || fail "the main window did not appear"
}

# Closes the main window as a window manager does; the program must end with status 0.
close() {
  "$close_window" Vistrel_Form || fail "could not ask the main window to close"
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "the program did not end when its window was closed"; fi
  local status=0
  wait "$runner" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# A shown window of a process started with the installed Help.chm: "window pid".
viewer_window() {
  for w in $(xdotool search --all --onlyvisible --name 'Help' 2>/dev/null); do
    local p
    p=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
    [ "$p" != "$pid" ] && tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | grep -qxF "$help_chm" && echo "$w $p"
  done
}
# A click on the Parameter Adjustment box's own area, right of its sliders.
click_parameter_box() { xdotool windowraise "$main_window"; xdotool mousemove --window "$main_window" 182 395 click 1; }

check_help() {
  click_parameter_box
  local first second first_window first_viewer second_viewer
  first=$(wait_for viewer_window) ||
    fail "Help did not open $help_chm in a viewer (windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'))"
  read -r first_window first_viewer <<<"$first"
  pids+=($first_viewer)
  echo "help viewer: '$(xdotool getwindowname "$first_window")' (process $first_viewer)"
  # A viewer that is still starting may not take the close request yet: each Help
  # click closes every viewer of this Help.chm, so a later click closes it then.
  local clicks
  for clicks in 1 2 3; do
    click_parameter_box
    for _ in $(seq 50); do kill -0 "$first_viewer" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$first_viewer" 2>/dev/null || break
  done
  if kill -0 "$first_viewer" 2>/dev/null; then fail "three more Help clicks did not close the first viewer"; fi
  echo "Help click $clicks after the first closed that viewer"
  second=$(wait_for viewer_window) || fail "the later Help opened no viewer"
  read -r _ second_viewer <<<"$second"
  pids+=($second_viewer)
  echo "and opened another viewer (process $second_viewer)"
}
can_show_help() { command -v xchm >/dev/null && command -v xdg-open >/dev/null; }

start "$home" "$work/runtime" "${as_user[@]}"
[ "$(stat -c %u /proc/"$pid")" = "$uid" ] || fail "the program does not run as uid $uid"
echo "installed Vistrel runs as uid $uid with its window"
help_tried=no
if ! can_show_help; then
  echo "xchm or xdg-open missing: Help not tried"
  help_tried=skip
elif "${as_user[@]}" sh -c ': >/dev/null' 2>/dev/null; then
  check_help
  help_tried=yes
fi
close

settings="$home/.config/Vistrel/Vistrel.ini"
[ -f "$settings" ] || fail "no settings in $settings: $(find "$home" "$prefix" -name '*.ini')"
grep -q '^\[Placement\]' "$settings" && grep -q '^\[Language\]' "$settings" || fail "settings incomplete: $(cat "$settings")"
[ "$(stat -c %u "$settings")" = "$uid" ] || fail "settings not owned by the user"
[ "$(stat -c %a "$home/.config/Vistrel")" = 700 ] || fail "settings folder mode $(stat -c %a "$home/.config/Vistrel")"
[ -z "$(find "$prefix" -name '*.ini')" ] || fail "a settings file in the prefix"
echo "closed with status 0, settings written to ~/.config/Vistrel/Vistrel.ini"

# Run by root, who may write the program's folder, the installed program still keeps
# its settings in the configuration folder: nothing lands beside it in bin/.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/root-home/.config" "$work/root-runtime"
  chmod 700 "$work/root-runtime"
  start "$work/root-home" "$work/root-runtime"
  close
  [ -f "$work/root-home/.config/Vistrel/Vistrel.ini" ] ||
    fail "root's settings are not in its configuration folder: $(find "$work/root-home" "$prefix" -name '*.ini')"
  [ -z "$(find "$prefix" -name '*.ini')" ] || fail "run by root, a settings file in the prefix"
  echo "run by root, settings written to root's ~/.config/Vistrel/Vistrel.ini"
fi

# The desktop entry's "Open With": a file on the command line is loaded as a dropped
# one; a file that is no picture is reported.
start "$home" "$work/runtime" "${as_user[@]}" -- "$prefix/share/doc/vistrel/copyright"
box=$(wait_for windows_of "$pid" '^Vistrel$') || fail "no message for a file that is no picture"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --window "$box" Return 2>/dev/null || true
close
echo "a file given on the command line reached the program"

if [ "$help_tried" = no ]; then
  echo "the user cannot use /dev/null here, so xdg-open cannot run for it: Help tried as $(id -un)"
  mkdir -p "$work/own-home/.config" "$work/own-runtime"
  chmod 700 "$work/own-runtime"
  chmod -R a-w "$prefix"  # still a folder the program does not write into
  start "$work/own-home" "$work/own-runtime"
  check_help
  close
fi
