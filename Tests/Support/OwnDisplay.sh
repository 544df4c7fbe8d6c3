#!/usr/bin/env bash
# Runs a test program on an X display of its own, so that no other test's windows, pointer or
# focus meet it there. Xvfb picks a free display number itself (-displayfd: it binds the sockets
# of the number, so no other server can take it between a check and the start) and writes it once
# it accepts clients. It never resets (-noreset): a server resets when its last client leaves and
# drops a client that connects meanwhile, so a program started just after a tool disconnected
# would fail to open the display. The program's environment names exactly that display and no
# authority file (the server uses none; an inherited XAUTHORITY belongs to another display).
set -u
scratch=$(mktemp -d) || exit 1
server=
finish() {
    if [ -n "$server" ]; then
        # Asked to end, then made to if it has not within five seconds (a server that took the
        # request while a client was still going away has been seen to stay).
        kill "$server" 2>/dev/null
        for _ in $(seq 1 100); do
            kill -0 "$server" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$scratch/number" || exit 1
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$scratch/number" 2>"$scratch/server.log" &
server=$!
# The read ends with the number, or at once when the server ends without one; the bound only
# ends a server that hangs.
number=
read -r -t 120 number <"$scratch/number"
if [ -z "$number" ]; then
    echo "OwnDisplay.sh: Xvfb did not start" >&2
    cat "$scratch/server.log" >&2
    exit 1
fi
# The program's scratch folders go inside this script's folder, so that they go with it however
# the program ended.
env -u XAUTHORITY DISPLAY=":$number" TMPDIR="$scratch" "$@"
status=$?
exit $status
