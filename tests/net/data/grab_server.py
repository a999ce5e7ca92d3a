#!/usr/bin/env python3
"""Private servers for the grabber tests and the download benchmark.

  grab_server.py http ROOT [CERT KEY]   HTTP (HTTPS with a certificate)
  grab_server.py ftp ROOT USER PASSWORD FTP with one user and anonymous reads

Each binds a free loopback port, prints "PORT <n>" and serves until killed.
HTTP paths:
  /files/NAME           a file of ROOT
  /redirect/N/NAME      N redirects, then /files/NAME
  /missing              404 with a body
  /drop/SIZE/SENT       announces SIZE bytes, sends SENT, then drops the line
  /slow                 a few bytes, then nothing until the client goes
  /nolength/SIZE        SIZE bytes without a Content-Length
  /echo                 the request's headers as the body
  /away?URL             a redirect to URL (any server, any scheme)
"""
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def serve_http(root, cert=None, key=None):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send_body(self, code, body, length=True, ctype="application/octet-stream"):
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            if length:
                self.send_header("Content-Length", str(len(body)))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            parts = [p for p in self.path.split("/") if p]
            try:
                if self.path.startswith("/away?"):
                    self.send_response(302)
                    self.send_header("Location", self.path[len("/away?"):])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if parts[:1] == ["files"] and len(parts) == 2:
                    path = os.path.join(root, os.path.basename(parts[1]))
                    size = os.path.getsize(path)
                    self.send_response(200)
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    with open(path, "rb") as f:
                        while True:
                            chunk = f.read(1 << 20)
                            if not chunk:
                                break
                            self.wfile.write(chunk)
                elif parts[:1] == ["redirect"] and len(parts) == 3:
                    n = int(parts[1])
                    target = "/files/" + parts[2] if n <= 1 else "/redirect/%d/%s" % (n - 1, parts[2])
                    self.send_response(302)
                    self.send_header("Location", target)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif parts == ["missing"]:
                    self.send_body(404, b"<html>not here</html>", ctype="text/html")
                elif parts[:1] == ["drop"] and len(parts) == 3:
                    size, sent = int(parts[1]), int(parts[2])
                    self.send_response(200)
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    self.wfile.write(b"d" * sent)
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                elif parts == ["slow"]:
                    self.send_response(200)
                    self.send_header("Content-Length", "1000000")
                    self.end_headers()
                    self.wfile.write(b"s" * 10)
                    self.wfile.flush()
                    deadline = time.time() + 60
                    while time.time() < deadline:
                        time.sleep(0.05)
                        # Gone when the peer closed its end.
                        self.connection.settimeout(0)
                        try:
                            if self.connection.recv(1, socket.MSG_PEEK) == b"":
                                break
                        except BlockingIOError:
                            pass
                        except OSError:
                            break
                elif parts[:1] == ["nolength"] and len(parts) == 2:
                    self.close_connection = True
                    self.send_body(200, b"n" * int(parts[1]), length=False)
                elif parts == ["echo"]:
                    self.send_body(200, str(self.headers).encode(), ctype="text/plain")
                else:
                    self.send_body(404, b"unknown")
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


def serve_ftp(root, user, password):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    authorizer.add_anonymous(root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "http":
        serve_http(sys.argv[2], *(sys.argv[3:5] if len(sys.argv) >= 5 else []))
    else:
        serve_ftp(sys.argv[2], sys.argv[3], sys.argv[4])
