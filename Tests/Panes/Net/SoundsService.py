#!/usr/bin/env python3
"""A sound library service for the sound library's tests, on 127.0.0.1 only, over TLS.

Usage: SoundsService.py SCRIPT LOG CERT KEY

SCRIPT is a JSON object mapping a request's "Type" ("Login", "Search") to a list of replies, each
{"status": 200, "json": ...} or {"status": 500, "text": "..."}, given in turn, the last one
repeating; a reply with "hold": seconds waits that long before it answers. A POST to "/" whose
body is a JSON object names its type by its "Type" member; a GET is named "GET <path>" (without
its query), and its reply may be {"file": path}, sent as MP3 bytes. "@HOST@" in SCRIPT stands for
the service's address.

Each request is logged to LOG as one JSON line once its body has been read: the method, the path,
the headers and the body as JSON (or as text when it is none).
Prints "PORT <n>" once listening; quits when its input ends.
"""

import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

TIME_LIMIT_SECONDS = 600


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        try:
            parsed = json.loads(body.decode("utf-8"))
        except ValueError:
            parsed = body.decode("utf-8", "replace")
        kind = parsed.get("Type", "") if isinstance(parsed, dict) else ""
        if self.command == "GET":
            kind = "GET " + self.path.split("?")[0]
        with self.server.lock:
            with open(self.server.log_path, "a") as log:
                log.write(json.dumps({"method": self.command, "path": self.path, "type": kind,
                                      "headers": dict(self.headers.items()), "body": parsed}) + "\n")
            replies = self.server.script.get(kind, [])
            turn = self.server.turns.get(kind, 0)
            self.server.turns[kind] = turn + 1
        reply = replies[min(turn, len(replies) - 1)] if replies else {"status": 404, "text": "no route"}
        if "hold" in reply:
            time.sleep(reply["hold"])
        if "file" in reply:
            with open(reply["file"], "rb") as f:
                data = f.read()
            ctype = "audio/mpeg"
        elif "json" in reply:
            data = json.dumps(reply["json"]).encode()
            ctype = "application/json"
        else:
            data = reply.get("text", "").encode()
            ctype = "text/plain"
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = handle_any
    do_POST = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    script_path, log_path, cert, key = sys.argv[1:5]
    server = Server(("127.0.0.1", 0), Handler)
    # "@HOST@" in the script stands for the service's own address.
    with open(script_path) as f:
        script = json.loads(f.read().replace("@HOST@", "127.0.0.1:%d" % server.server_address[1]))
    server.log_path = log_path
    server.lock = threading.Lock()
    server.script = script
    server.turns = {}
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Timer(TIME_LIMIT_SECONDS, lambda: os._exit(2)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
