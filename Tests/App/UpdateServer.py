#!/usr/bin/env python3
"""Loopback update service for the update tests.

Serves the files of a folder (the first argument) on 127.0.0.1 only: plain HTTP and, with
--tls CERT KEY, TLS on a second port. Prints "PORTS <plain> [<tls>]" once it listens. It quits
when its standard input closes (the test program ended, however it ended) or after a time limit.

A request for /<path> answers with the file <folder>/<path> (404 when there is none). Beside a
file, optional ones change the answer:
  <file>.status   the status code (default 200)
  <file>.length   the Content-Length announced instead of the file's size (the connection closes
                  after the file's bytes)
  <file>.pace     milliseconds to wait after each piece
  <file>.piece    the bytes of a piece (default 16 KiB): with 1 and a pace of 1000, one byte a second
  <file>.delay    milliseconds to wait before the status line
Every request is appended to <folder>/requests.log: the request line and each header line, then
an empty line. A body the client stopped taking adds "gone <path>" and an empty line.
"""
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

TIME_LIMIT_SECONDS = 600
PIECE = 16384


def read_optional(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        root = self.server.root
        with self.server.log_lock:
            with open(os.path.join(root, "requests.log"), "a") as log:
                log.write(self.requestline + "\n" + "".join("%s: %s\n" % item for item in self.headers.items())
                          + "\n")
        path = urllib.parse.urlsplit(self.path).path
        file = os.path.normpath(os.path.join(root, path.lstrip("/")))
        if not file.startswith(root + os.sep) or not os.path.isfile(file):
            self.answer(404, b"not found")
            return
        with open(file, "rb") as f:
            body = f.read()
        status = int(read_optional(file + ".status") or "200")
        length = read_optional(file + ".length")
        pace = int(read_optional(file + ".pace") or "0") / 1000.0
        piece = int(read_optional(file + ".piece") or str(PIECE))
        delay = int(read_optional(file + ".delay") or "0") / 1000.0
        if delay:
            time.sleep(delay)
        if not self.answer(status, body, int(length) if length is not None else None, pace, piece):
            with self.server.log_lock:
                with open(os.path.join(root, "requests.log"), "a") as log:
                    log.write("gone " + path + "\n\n")

    # False when the client went away before the whole body was sent.
    def answer(self, status, body, length=None, pace=0.0, piece=PIECE):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        if length is not None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            for start in range(0, len(body), piece):
                self.wfile.write(body[start:start + piece])
                self.wfile.flush()
                if pace:
                    time.sleep(pace)
        except OSError:
            self.close_connection = True
            return False
        return True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, root, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.root = root
        self.log_lock = threading.Lock()
        if context:
            self.socket = context.wrap_socket(self.socket, server_side=True)


def main():
    root = os.path.realpath(sys.argv[1])
    lock = threading.Lock()
    servers = [Server(root)]
    if len(sys.argv) == 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        servers.append(Server(root, context))
    for server in servers:
        server.log_lock = lock
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORTS " + " ".join(str(s.server_address[1]) for s in servers), flush=True)

    threading.Timer(TIME_LIMIT_SECONDS, lambda: os._exit(2)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
