#!/bin/sh
# Runs one probe script (qs-ui-probe, qs-dock-probe) in a HOME of its own and compares its output,
# followed by a line "exit <status>", with the script's .expected file beside it. Screenshots stay
# in the current folder for a reviewer.
# usage: RunProbe.sh <probe program> <script.probe>
probe=$1
script=$2
expected=${script%.probe}.expected
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
actual="$home/actual"
"$probe" "$script" > "$actual" 2> "$home/errors"
status=$?
# GTK's complaint about the missing accessibility bus says nothing of ours.
grep -v -e "dbind-WARNING" -e "^$" "$home/errors" >&2
echo "exit $status" >> "$actual"
if ! diff -u "$expected" "$actual"; then
    echo "$(basename "$probe") output of $(basename "$script") differs from $(basename "$expected")" >&2
    exit 1
fi
