#!/usr/bin/env python3
"""A podcast host for the host clients' tests, on 127.0.0.1 only, speaking TLS (plain HTTP when
CERT is "-").

Usage: MockHost.py SCRIPT LOG CERT KEY

SCRIPT is a JSON object mapping "METHOD /path" to a list of replies, each
{"status": 200, "json": {...}} or {"status": 401, "text": "..."}, with "headers": {...} for
further reply headers (such as "Location"), "content_type" in place of the usual one, and
"chunks": [...] for a text body sent in those chunked pieces; the replies of a route are given in
turn and the last one repeats. A route without a reply answers 404.

Each request is logged to LOG as one JSON line when its headers have arrived ("phase":
"headers") and again when its body has been read ("phase": "done"): the method, the path, the
headers, the body length received and its sha256, whether a multipart body ended with its
closing boundary, and each multipart part's name, filename, type, size, sha256 and (for parts
without a filename) text; an XML body's text as "xml", a JSON body's as "json". An image part (by its type or its file name) is also saved beside LOG,
its file named as "saved".
A second origin on another port plays a storage host: its routes are "STORAGE METHOD /path" and
its requests are logged with "origin": "storage" (the first origin's with "origin": "api"), and
"@STORAGE@" in SCRIPT stands for its address.
Prints "PORT <n> STORAGE <m>" once listening; quits when its input ends.
"""

import hashlib
import itertools
import http.server
import json
import os
import re
import socketserver
import ssl
import sys
import threading

TIME_LIMIT_SECONDS = 600
# Bodies up to this size are kept for the multipart log; longer ones are only hashed.
KEEP_LIMIT = 64 * 1024 * 1024


def parse_multipart(body, boundary, save_folder, counter):
    delimiter = b"--" + boundary
    parts = []
    closed = body.endswith(b"\r\n" + delimiter + b"--\r\n")
    pieces = body.split(delimiter)
    for piece in pieces[1:]:
        if piece.startswith(b"--"):
            break
        if piece.startswith(b"\r\n"):
            piece = piece[2:]
        head, _, content = piece.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        headers = head.decode("utf-8", "replace")
        name = re.search(r'name="([^"]*)"', headers)
        filename = re.search(r'filename="([^"]*)"', headers)
        ctype = re.search(r"Content-Type: *(\S+)", headers)
        part = {
            "name": name.group(1) if name else None,
            "filename": filename.group(1) if filename else None,
            "type": ctype.group(1) if ctype else None,
            "size": len(content),
            "sha256": hashlib.sha256(content).hexdigest(),
        }
        if not filename:
            part["text"] = content.decode("utf-8", "replace")
        elif (part["type"] or "").startswith("image/") or filename.group(1).lower().endswith((".jpg", ".jpeg", ".png")):
            saved = os.path.join(save_folder, "part-%d-%s" % (next(counter), os.path.basename(part["filename"]) or "image"))
            with open(saved, "wb") as out:
                out.write(content)
            part["saved"] = saved
        parts.append(part)
    return parts, closed


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def log(self, entry):
        with self.server.lock:
            with open(self.server.log_path, "a") as log:
                log.write(json.dumps(entry) + "\n")

    def handle_any(self):
        path = self.path
        entry = {
            "method": self.command,
            "path": path,
            "headers": {k: v for k, v in self.headers.items()},
            "phase": "headers",
            "origin": self.server.origin,
        }
        self.log(entry)
        length = int(self.headers.get("Content-Length", "0") or "0")
        digest = hashlib.sha256()
        kept = bytearray()
        received = 0
        while received < length:
            chunk = self.rfile.read(min(1 << 20, length - received))
            if not chunk:
                break
            received += len(chunk)
            digest.update(chunk)
            if received <= KEEP_LIMIT:
                kept += chunk
        entry = dict(entry, phase="done", received=received, sha256=digest.hexdigest())
        if self.command == "POST" and "form-urlencoded" in self.headers.get("Content-Type", ""):
            entry["form"] = bytes(kept).decode("utf-8", "replace")
        if "json" in self.headers.get("Content-Type", ""):
            entry["json"] = bytes(kept).decode("utf-8", "replace")
        if "xml" in self.headers.get("Content-Type", ""):
            entry["xml"] = bytes(kept).decode("utf-8", "replace")
        match = re.search(r"boundary=(.+)$", self.headers.get("Content-Type", ""))
        if match and received <= KEEP_LIMIT:
            entry["parts"], entry["closed"] = parse_multipart(
                bytes(kept), match.group(1).encode(), os.path.dirname(os.path.abspath(self.server.log_path)), self.server.counter)
        self.log(entry)
        if received < length:
            self.close_connection = True
            return
        key = self.command + " " + path.split("?")[0]
        if self.server.origin == "storage":
            key = "STORAGE " + key
        with self.server.lock:
            replies = self.server.script.get(key, [])
            reply = replies.pop(0) if len(replies) > 1 else (replies[0] if replies else {"status": 404, "text": ""})
        if "json" in reply:
            data = json.dumps(reply["json"]).encode()
            ctype = "application/json"
        else:
            data = reply.get("text", "").encode()
            ctype = "text/plain"
        ctype = reply.get("content_type", ctype)
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", ctype)
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        if "chunks" in reply:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in reply["chunks"]:
                piece = piece.encode()
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    script_path, log_path, cert, key = sys.argv[1:5]
    with open(script_path) as f:
        script_text = f.read()
    lock = threading.Lock()
    counter = itertools.count(1)
    servers = []
    for origin in ("api", "storage"):
        server = Server(("127.0.0.1", 0), Handler)
        server.log_path = log_path
        server.lock = lock
        server.counter = counter
        server.origin = origin
        if cert != "-":
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
    # "@STORAGE@" in the script names the storage origin.
    script = json.loads(script_text.replace("@STORAGE@", "127.0.0.1:%d" % servers[1].server_address[1]))
    for server in servers:
        server.script = script
    print("PORT %d STORAGE %d" % (servers[0].server_address[1], servers[1].server_address[1]), flush=True)
    threading.Timer(TIME_LIMIT_SECONDS, lambda: os._exit(2)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
