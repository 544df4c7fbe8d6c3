#!/usr/bin/python3
"""Loopback FTP server for the FilePath tests.

Usage: FtpServer.py ROOT USER PASSWORD LIFETIME_SECONDS
Serves ROOT on 127.0.0.1 at a free port, prints "PORT <n>" once it listens, and stops after
LIFETIME_SECONDS at the latest, or when its standard input is closed (the test went away).
"""
import logging
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, lifetime = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 8

    stopped = threading.Event()

    def watch_stdin():
        sys.stdin.read()
        stopped.set()

    threading.Thread(target=watch_stdin, daemon=True).start()

    print("PORT %d" % server.address[1], flush=True)
    deadline = time.monotonic() + lifetime
    while not stopped.is_set() and time.monotonic() < deadline:
        server.serve_forever(timeout=0.1, blocking=False, handle_exit=False)
    server.close_all()


if __name__ == "__main__":
    main()
