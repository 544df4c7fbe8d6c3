#!/bin/sh
# Runs one probe script in a HOME of its own and compares its output, followed by a line
# "exit <status>", with the script's .expected file beside it.
# usage: RunProbe.sh <qs-ui-probe> <script.probe>
probe=$1
script=$2
expected=${script%.probe}.expected
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
actual="$home/actual"
"$probe" "$script" > "$actual"
echo "exit $?" >> "$actual"
if ! diff -u "$expected" "$actual"; then
    echo "qs-ui-probe output of $(basename "$script") differs from $(basename "$expected")" >&2
    exit 1
fi
