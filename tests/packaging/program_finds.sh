# Sourced by the package tests, which define ok and fail.
#
#   program_finds WORK CWD SHARE COMMAND...
#
# Starts a private Xvfb, runs COMMAND in CWD (the program, with the
# environment of the user under test) with a script that asks what it finds, and checks
# that it ended with 0 and found its sounds in SHARE/pivrel/sounds, its
# themed icon in every packaged size, and the fonts its layout names.
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

program_finds() {
  local work=$1 cwd=$2 share=$3
  shift 3
  if ! start_xvfb "$work"; then
    fail "Xvfb did not start"
    return
  fi
  # It says what it finds through its script hook, then ends as "Exit" does.
  cat >"$work/script" <<'SCRIPT'
show sound mikestart.wav
show sound mikestop.wav
show icon org.example.pivrel
show font Button1
show font Label3
quit
SCRIPT
  local status=0
  (cd "$cwd" && env DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb PIVREL_TEST_SCRIPT="$work/script" \
    timeout 120 "$@") >"$work/run.log" 2>"$work/run.err" || status=$?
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
