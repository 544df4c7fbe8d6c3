#!/bin/sh
# Runs one host probe script against the loopback mock host (Tests/Hosts/Net/MockHost.py) on TLS
# from a test CA made here, in a HOME of its own, and compares the output (the target's random
# secret id blanked, the host's address written "@ENDPOINT@" again, then "exit <status>") with
# the script's .expected file beside it. The
# script's "@ENDPOINT@" and "@CA@" become the mock host's address and the CA's file; the host's
# replies are the .json file beside the script.
# usage: RunHostProbe.sh <qs-host-probe> <script.probe>
probe=$1
script=$2
expected=${script%.probe}.expected
replies=${script%.probe}.json
home=$(mktemp -d) || exit 1
exec 9>"$home/hold"
trap 'exec 9>&-; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home"
unset DBUS_SESSION_BUS_ADDRESS http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$home" || exit 1
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
echo "subjectAltName=IP:127.0.0.1" > san.cnf
{ openssl req -x509 $ec -days 1 -subj /CN=Test-CA -keyout ca.key -out ca.pem &&
  openssl req $ec -subj /CN=127.0.0.1 -keyout server.key -out server.csr &&
  openssl x509 -req -days 1 -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -extfile san.cnf -out server.pem
} >/dev/null 2>&1 || { echo "openssl could not make the test certificates" >&2; exit 1; }
# The host quits when its input (the fifo held open by this shell) ends.
mkfifo host.in
python3 "$(dirname "$0")/../Hosts/Net/MockHost.py" "$replies" requests.log server.pem server.key < host.in > host.out &
exec 8>host.in
for i in $(seq 1 300); do
    grep -q "^PORT " host.out 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' host.out)
storage=$(sed -n 's/^PORT .* STORAGE \([0-9]*\).*/\1/p' host.out)
[ -n "$port" ] || { echo "the mock host did not start" >&2; exit 1; }
sed -e "s|@ENDPOINT@|127.0.0.1:$port|g" -e "s|@CA@|$home/ca.pem|g" "$script" > script.probe
"$probe" script.probe 2> errors | sed -e 's/SecretId="[0-9a-f]*"/SecretId="..."/g' -e "s|127.0.0.1:$port|@ENDPOINT@|g" \
    -e "s|127.0.0.1:$storage|@STORAGE@|g" > actual
status=$?
exec 8>&-
cat errors >&2
echo "exit $status" >> actual
# What the host received: each request's method and path, its form fields or parts and its JSON
# body; requests at the storage origin are marked "storage".
python3 - requests.log >> actual <<'PY'
import json, sys
for line in open(sys.argv[1]):
    entry = json.loads(line)
    if entry["phase"] != "done":
        continue
    parts = " ".join("%s=%s" % (p["name"], p.get("text", "<%d bytes>" % p["size"])) for p in entry.get("parts", []))
    line = ["host", entry["method"], entry["path"], entry.get("form", ""), parts]
    if entry.get("origin") == "storage":
        line[0] = "storage"
    if entry.get("json"):
        line.append(entry["json"])
    print(*line)
PY
if ! diff -u "$expected" actual; then
    echo "$(basename "$probe") output of $(basename "$script") differs from $(basename "$expected")" >&2
    exit 1
fi
