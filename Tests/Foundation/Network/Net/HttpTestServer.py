#!/usr/bin/env python3
"""Loopback HTTP server for the HTTP client tests.

Listens on 127.0.0.1 only, on two ports (two origins for redirect tests) and, with --tls CERT KEY,
on a third port speaking TLS. Prints "PORTS <a> <b> [<tls>]" once it listens. It quits when its
standard input closes (the test program ended, however it ended) or after a time limit.

Paths:
  /bytes?n=N&mode=length|close|chunked&etag=E&pace=MS   N pattern bytes (i % 251)
  /echo[/...]                 the request as text lines: method, path, headers, body length, sha256
  /redirect?code=C&to=URL     status C with "Location: URL"
  /status?code=C              status C with a short body
  /auth                       200 with the right basic credentials (user:pass), else 401
  /short?n=N&send=M           announces N bytes, sends M, closes
  /ratelimit                  body without a length, with "RateLimit-Limit"
  /stall?ms=MS                answers after MS milliseconds
  /refuse-upload              413 at once without reading the body
  /log                        the requests this port has seen, one line each
"""
import hashlib
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import struct
import urllib.parse
import zlib

TIME_LIMIT_SECONDS = 600


def pattern(count):
    return (bytes(range(251)) * (count // 251 + 1))[:count]


def red_png(width, height):
    """A PNG of one opaque red colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_PUT(self):
        self.route()

    def do_DELETE(self):
        self.route()

    def do_HEAD(self):
        self.route()

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", ""):
            data = b""
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0"))
        data = b""
        while len(data) < length:
            piece = self.rfile.read(min(65536, length - len(data)))
            if not piece:
                break
            data += piece
        return data

    def reply(self, code, body=b"", headers=(), length=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        with self.server.log_lock:
            self.server.log.append("%s %s auth=%s cookie=%s" % (
                self.command, self.path, self.headers.get("Authorization", "-"),
                self.headers.get("Cookie", "-")))
        route = url.path.strip("/").split("/")[0]
        handler = getattr(self, "on_" + route.replace("-", "_"), None)
        if handler is None:
            self.read_body()
            self.reply(404, b"not found")
        else:
            handler(query)

    def on_log(self, query):
        with self.server.log_lock:
            text = "\n".join(self.server.log[:-1]) + "\n"
        self.reply(200, text.encode())

    def on_picture(self, query):
        self.reply(200, red_png(3, 2), headers=(("Content-Type", "image/png"),))

    def on_bytes(self, query):
        count = int(query.get("n", "0"))
        mode = query.get("mode", "length")
        pace = int(query.get("pace", "0")) / 1000.0
        body = pattern(count)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if "etag" in query:
            self.send_header("Etag", query["etag"])
        if mode == "length":
            self.send_header("Content-Length", str(count))
        elif mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command == "HEAD":
            return
        for start in range(0, count, 16384):
            piece = body[start:start + 16384]
            if mode == "chunked":
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            else:
                self.wfile.write(piece)
            self.wfile.flush()
            if pace:
                time.sleep(pace)
        if mode == "chunked":
            self.wfile.write(b"0\r\n\r\n")

    def on_echo(self, query):
        body = self.read_body()
        lines = ["method: " + self.command, "path: " + self.path]
        lines += ["header %s: %s" % (name, value) for name, value in self.headers.items()]
        lines += ["length: %d" % len(body), "sha256: " + hashlib.sha256(body).hexdigest()]
        self.reply(200, ("\n".join(lines) + "\n").encode(), [("Content-Type", "text/plain; charset=utf-8")])

    def on_redirect(self, query):
        self.read_body()
        self.reply(int(query.get("code", "302")), b"moved", [("Location", query.get("to", "/"))])

    def on_status(self, query):
        self.read_body()
        code = int(query.get("code", "200"))
        self.reply(code, b"status %d" % code)

    def on_auth(self, query):
        if self.headers.get("Authorization") == "Basic dXNlcjpwYXNz":
            self.reply(200, b"welcome")
        else:
            self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])

    def on_short(self, query):
        self.send_response(200)
        self.send_header("Content-Length", query.get("n", "1000"))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(pattern(int(query.get("send", "10"))))
        self.wfile.flush()
        self.close_connection = True

    def on_ratelimit(self, query):
        self.reply(200, b"limited", [("RateLimit-Limit", "100")], length=False)

    def on_stall(self, query):
        time.sleep(int(query.get("ms", "1000")) / 1000.0)
        self.reply(200, b"late")

    def on_refuse_upload(self, query):
        self.reply(413, b"too large", [("Connection", "close")])
        self.close_connection = True
        # Let the client read the answer before the connection goes: stop sending, then drain
        # what it still sends so that closing does not reset the connection.
        self.connection.shutdown(socket.SHUT_WR)
        self.connection.settimeout(5)
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.log = []
        self.log_lock = threading.Lock()
        if context:
            self.socket = context.wrap_socket(self.socket, server_side=True)


def main():
    servers = [Server(), Server()]
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        servers.append(Server(context))
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORTS " + " ".join(str(s.server_address[1]) for s in servers), flush=True)

    threading.Timer(TIME_LIMIT_SECONDS, lambda: os._exit(2)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
