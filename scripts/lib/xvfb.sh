# Sourced by scripts/linux and scripts/windows: a private Xvfb display, and the usage text
# both print for --help. The caller's clean-up calls xvfb_stop.

# Prints the comment block at the top of the calling script, without its "# ".
print_usage() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$1"
}

xvfb_pid=

# Starts Xvfb on a display it picks itself, keeping its notes in the folder $1; exports
# DISPLAY. $2 names the caller in messages.
xvfb_start() {
  local work=$1 name=$2
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "$name: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(cat "$work/display")"
}

# Ends the Xvfb that xvfb_start started, if any.
xvfb_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
