# Sourced by the package tests, which define ok and fail.
#
#   program_finds WORK CWD SHARE PROGRAM DRIVER ENV...
#
# Starts a private Xvfb and runs, in CWD with the environment ENV (the user
# under test), first the packaged PROGRAM: it must carry no test driver,
# start, and end with 0 on SIGTERM. Then DRIVER, the test build of the same
# program (copied alone into WORK, so only the package's files are there to
# find), with a script that asks what it finds; it must end with 0 and find
# its sounds in SHARE/pivrel/sounds, its themed icon in every packaged size,
# and the fonts its layout names.
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
# The test build is a sanitizer build; libdbus keeps a buffer for the life of
# the process, which its leak check must not count.
program_finds_lsan_suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../app" && pwd)/lsan.supp

program_finds() {
  local work=$1 cwd=$2 share=$3 program=$4 driver=$5
  shift 5
  if ! start_xvfb "$work"; then
    fail "Xvfb did not start"
    return
  fi

  if grep -q -a PIVREL_TEST_SCRIPT "$program"; then fail "the packaged program carries a test driver"
  else ok "the packaged program carries no test driver"; fi
  # Without a controller its start ends on the "Joystick not found." box,
  # which a quit signal closes like everything else.
  local status=0
  (cd "$cwd" && exec env DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb "$@" "$program") \
    >"$work/program.log" 2>"$work/program.err" &
  local pid=$!
  sleep 3
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  if [[ $status -eq 0 ]]; then ok "the packaged program started and ended with 0 on SIGTERM"
  else cat "$work/program.log" "$work/program.err"; fail "the packaged program ended with $status"; fi

  mkdir -p "$work/driver"
  cp "$driver" "$work/driver/pivrel"

  # It says what it finds through its script hook, then ends as "Exit" does.
  cat >"$work/script" <<'SCRIPT'
show sound mikestart.wav
show sound mikestop.wav
show icon org.example.pivrel
show font Button1
show font Label3
quit
SCRIPT
  status=0
  (cd "$cwd" && env DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb PIVREL_TEST_SCRIPT="$work/script" \
    LSAN_OPTIONS="suppressions=$program_finds_lsan_suppressions" timeout 120 "$@" "$work/driver/pivrel") >"$work/run.log" 2>"$work/run.err" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  if [[ $status -eq 0 ]]; then ok "the program ran and ended with 0 (${SECONDS} s in)"
  else cat "$work/run.log" "$work/run.err"; fail "the program ended with $status"; fi

  local got name
  reported() { sed -n "s/^$1=//p" "$work/run.log"; }
  for name in mikestart.wav mikestop.wav; do
    got=$(reported "sound $name")
    [[ "$got" == "$share/pivrel/sounds/$name" ]] && ok "it finds $name" || fail "it finds $name at \"$got\""
  done
  got=$(reported "icon org.example.pivrel")
  [[ "$got" == "16,32,48,128,256" ]] && ok "it finds its themed icon ($got px)" ||
    fail "the themed icon org.example.pivrel has sizes \"$got\""
  got=$(reported "font Button1")
  [[ "$got" == "Tahoma" ]] && ok "Tahoma resolves" || fail "the controls asking for Tahoma got \"$got\""
  got=$(reported "font Label3")
  [[ "$got" == "Arial" || "$got" == "Liberation Sans" ]] && ok "Arial resolves ($got)" ||
    fail "the credit line asking for Arial got \"$got\""
}
