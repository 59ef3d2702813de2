# Sourced by the test scripts that need a private X server.
#
#   start_xvfb FOLDER
#
# Starts Xvfb on a display it picks itself (so parallel tests never collide),
# waits until it accepts clients and sets xvfb_pid and xvfb_display (":N").
# FOLDER receives its log. Returns 1, with the log printed, when it does not
# start.
start_xvfb() {
  local folder=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s "$folder/display" ]] && break; sleep 0.1; done
  if [[ ! -s "$folder/display" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    echo "Xvfb did not start:"
    cat "$folder/xvfb.log"
    return 1
  fi
  xvfb_display=":$(head -n1 "$folder/display")"
}
