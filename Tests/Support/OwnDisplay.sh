#!/usr/bin/env bash
# Runs a test program on an X display of its own. Tests that move the real pointer or click
# (wxUIActionSimulator) would otherwise race the windows of gui tests running beside them on the
# one shared display. Xvfb picks a free display number itself (-displayfd), so parallel starts
# never collide.
set -u
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!
for _ in $(seq 1 200); do
    [ -s "$numberFile" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$numberFile" ]; then
    rm -f "$numberFile"
    echo "OwnDisplay.sh: Xvfb did not start" >&2
    exit 1
fi
display=":$(tr -d '[:space:]' <"$numberFile")"
rm -f "$numberFile"
DISPLAY="$display" "$@"
status=$?
# The server is asked to end, and made to if it has not within five seconds (a server that
# took the request while a client was still going away has been seen to stay).
kill "$server" 2>/dev/null
for _ in $(seq 1 100); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
kill -9 "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
