#!/bin/sh
# Starts Xvfb on a display number it picks itself, runs the given test
# program on it and stops it. Fails loudly when Xvfb cannot start.
set -u
PROGRAM="$1"
shift
XVFB=$(command -v Xvfb) || { echo "run-display-test: Xvfb is not installed (package xvfb)" >&2; exit 1; }
WORK=$(mktemp -d) || exit 1
"$XVFB" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
cleanup() {
  kill "$XPID" 2>/dev/null
  # Bounded wait for the server to go.
  i=0
  while kill -0 "$XPID" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  kill -9 "$XPID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
i=0
while [ ! -s "$WORK/display" ] && [ $i -lt 100 ]; do
  if ! kill -0 "$XPID" 2>/dev/null; then break; fi
  sleep 0.1
  i=$((i + 1))
done
if [ ! -s "$WORK/display" ]; then
  echo "run-display-test: Xvfb did not start:" >&2
  cat "$WORK/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY
echo "run-display-test: Xvfb on $DISPLAY"
timeout -k 5 240 "$PROGRAM" "$@"
exit $?
