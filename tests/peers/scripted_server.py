#!/usr/bin/env python3
"""Scripted HTTP peer for the behaviour that real servers do not show on demand.

Listens on 127.0.0.1 (plain and TLS, ports chosen by the system) and picks its behaviour from
the request path; numbers come from the query. Every connection ends within a minute at most.
A TLS connection ends with close_notify unless its mode says otherwise.

  /ok?len=N                 200, Content-Length N, body "0123456789" repeated; keeps the connection
  /echo                     200, body = the request as received (head and body), header
                            X-Client = the client's address:port and, under TLS,
                            X-TLS-Server-Name = the SNI name sent ("-" for none); keeps it
                            (any request with "Expect: 100-continue" and a body still to come
                            first gets "100 Continue" with one header line)
  /lines                    no HTTP at all: "first\\r\\nsecond\\nthird\\r\\n\\r\\nlast\\r\\n", then closes
  /chunked?sizes=1a,0       chunked body, one chunk per hexadecimal size (0 ends it); keeps it
  /stall                    reads the request and never answers
  /stall-body?len=N&send=M  headers for N bytes, sends M of them, then waits
  /reset?len=N&send=M       headers for N bytes, sends M, then resets the connection (RST)
  /close-early?len=N&send=M headers for N bytes, sends M, then closes (FIN; under TLS after
                            close_notify, or without it with cut=1)
                            (both: nocl=1 leaves Content-Length out, so the body runs until
                            the connection ends)
  /garbage?size=N           a first line that is no status line (N bytes of it when given),
                            then closes
  /huge-header?size=N       200 with a header line of N bytes, then a 2-byte body
  /drip?len=N&delay=MS      headers, then the body one byte every MS milliseconds
  /close-after?delay=MS     200 with a 2-byte body and keep-alive, then closes after MS ms
  /respond?status=S&h=LINE&body=B&len=N&cl=V&nocl=1&close=1
                            status line "HTTP/1.1 " + S (default "200 OK"), each h a header line
                            as given, body B or N pattern bytes, "Content-Length: " + V (default
                            the body's length; nocl=1 leaves it out); close=1 closes after it
  /hop/PATH?code=C&to=URL&once=T
                            status C with "Location: URL" (none without to); with once=T only
                            the first request carrying T gets C; without C (or after once):
                            200, body = the request line as received; keeps the connection
  /hop/PATH?left=N          302 to "<last element of PATH>?left=N-1" (relative) while N > 0

  scripted_server.py --run-dir DIR --cert PEM --key KEY
writes DIR/scripted.pid and DIR/scripted.env (SCRIPTED_PORT, SCRIPTED_TLS_PORT).
"""
import argparse
import os
import socket
import socketserver
import ssl
import struct
import threading
import time
from urllib.parse import parse_qs, urlsplit

MAX_LIFETIME = 60.0
PATTERN = b"0123456789"
HOP_TOKENS_SEEN = set()  # /hop/...&once=T


def pattern_body(length):
    return (PATTERN * (length // len(PATTERN) + 1))[:length]


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.deadline = time.monotonic() + MAX_LIFETIME
        self.request.settimeout(MAX_LIFETIME)
        self.cut_tls = False  # end a TLS connection without close_notify
        if self.server.tls_context is not None:
            self.request = self.server.tls_context.wrap_socket(self.request, server_side=True)
        self.pending = b""

    def read_request(self):
        while b"\r\n\r\n" not in self.pending:
            data = self.request.recv(65536)
            if not data:
                return None
            self.pending += data
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        head += b"\r\n\r\n"
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        # A client that announced its body with "Expect: 100-continue" waits for this.
        if len(self.pending) < length and b"\r\nexpect: 100-continue\r\n" in head.lower():
            self.request.sendall(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n")
        while len(self.pending) < length:
            data = self.request.recv(65536)
            if not data:
                return None
            self.pending += data
        body, self.pending = self.pending[:length], self.pending[length:]
        target = head.split(b" ")[1].decode("latin-1") if b" " in head else "/"
        return target, head + body

    def send_response(self, body, extra=b"", status=b"200 OK"):
        self.request.sendall(b"HTTP/1.1 " + status + b"\r\nContent-Length: " +
                             str(len(body)).encode() + b"\r\n" + extra + b"\r\n" + body)

    def wait_for_peer(self):
        """Holds the connection until the client goes away or the lifetime ends."""
        try:
            while time.monotonic() < self.deadline:
                self.request.settimeout(max(0.1, self.deadline - time.monotonic()))
                if not self.request.recv(65536):
                    return
        except (OSError, socket.timeout):
            return

    def finish(self):
        # The server closes the plain socket it accepted; a TLS wrapper is ours to close, after
        # close_notify as a well-behaved server sends it. Closing the wrapper alone sends none.
        if isinstance(self.request, ssl.SSLSocket):
            if not self.cut_tls:
                try:
                    # Long enough for the client's own close_notify, short enough that a
                    # client waiting for the end of the stream soon gets it.
                    self.request.settimeout(0.2)
                    self.request.unwrap().close()
                except (OSError, ValueError):
                    pass
            self.request.close()

    def reset(self):
        # A zero linger time turns close into a reset (and skips TLS's close_notify).
        self.cut_tls = True
        self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.request.close()

    def respond_as_told(self, lists):
        """/respond: a response made of the query's parts, for header rules no server shows."""
        last = lambda name, default: lists.get(name, [default])[-1]
        body = last("body", "").encode("latin-1")
        if "len" in lists:
            body = pattern_body(int(last("len", "0")))
        head = b"HTTP/1.1 " + last("status", "200 OK").encode("latin-1") + b"\r\n"
        for line in lists.get("h", []):
            head += line.encode("latin-1") + b"\r\n"
        if last("nocl", "") != "1":
            head += b"Content-Length: " + last("cl", str(len(body))).encode("latin-1") + b"\r\n"
        self.request.sendall(head + b"\r\n" + body)
        return last("close", "") != "1"

    def hop(self, path, query, raw):
        """/hop/: redirects and other 3xx answers for the transfer thread's redirect loop."""
        code, location = query.get("code"), query.get("to")
        if "left" in query:
            left = int(query["left"])
            code = "302" if left > 0 else None
            location = "%s?left=%d" % (path.rsplit("/", 1)[-1], left - 1)
        token = query.get("once")
        if token is not None:
            if token in HOP_TOKENS_SEEN:
                code = None
            HOP_TOKENS_SEEN.add(token)
        if code is None:
            self.send_response(raw.split(b"\r\n", 1)[0])
            return True
        extra = b"Location: " + location.encode("latin-1") + b"\r\n" if location else b""
        body = b"" if code == "304" else b"hop\n"  # a 304 never has a body
        self.send_response(body, extra, status=code.encode() + b" Hop")
        return True

    def handle(self):
        try:
            while True:
                request = self.read_request()
                if request is None or not self.respond(*request):
                    return
        except (OSError, ValueError, ssl.SSLError):
            return

    def respond(self, target, raw):
        """Answers one request; returns whether the connection stays for another."""
        url = urlsplit(target)
        query = {k: v[-1] for k, v in parse_qs(url.query).items()}
        number = lambda name, default=0: int(query.get(name, default))
        path = url.path
        if path == "/ok":
            self.send_response(pattern_body(number("len", 10)))
            return True
        if path == "/echo":
            client = "%s:%d" % self.client_address[:2]
            extra = b"X-Client: " + client.encode() + b"\r\n"
            if isinstance(self.request, ssl.SSLSocket):
                name = getattr(self.request, "requested_server_name", None) or "-"
                extra += b"X-TLS-Server-Name: " + name.encode() + b"\r\n"
            self.send_response(raw, extra)
            return True
        if path == "/lines":
            self.request.sendall(b"first\r\nsecond\nthird\r\n\r\nlast\r\n")
            return False
        if path == "/chunked":
            sizes = [int(s, 16) for s in query.get("sizes", "1a,0").split(",")]
            out = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            for index, size in enumerate(sizes):
                letter = bytes([ord("a") + index % 26])
                out += b"%x\r\n" % size + letter * size + b"\r\n"
            self.request.sendall(out)
            return True
        if path == "/stall":
            self.wait_for_peer()
            return False
        if path in ("/stall-body", "/reset", "/close-early"):
            length, send = number("len", 1000), number("send", 100)
            declared = b"" if query.get("nocl") == "1" else (
                b"Content-Length: " + str(length).encode() + b"\r\n")
            self.request.sendall(b"HTTP/1.1 200 OK\r\n" + declared + b"\r\n" + pattern_body(send))
            self.cut_tls = query.get("cut") == "1"
            if path == "/stall-body":
                self.wait_for_peer()
            elif path == "/reset":
                time.sleep(0.05)  # let the bytes leave before the reset overtakes them
                self.reset()
            return False
        if path == "/garbage":
            line = b"THIS IS NOT HTTP"
            if "size" in query:
                line = (line + b" ") * (number("size") // 17 + 1)
                line = line[:number("size")]
            self.request.sendall(line + b"\r\n\r\n")
            return False
        if path == "/huge-header":
            self.request.sendall(b"HTTP/1.1 200 OK\r\nX-Huge: " + b"h" * number("size", 100000) +
                                 b"\r\nContent-Length: 2\r\n\r\nok")
            return True
        if path == "/drip":
            length, delay = number("len", 10), number("delay", 100) / 1000.0
            self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: " + str(length).encode() +
                                 b"\r\n\r\n")
            for byte in pattern_body(length):
                if time.monotonic() + delay > self.deadline:
                    return False
                time.sleep(delay)
                self.request.sendall(bytes([byte]))
            return True
        if path == "/respond":
            lists = parse_qs(url.query, keep_blank_values=True, encoding="latin-1")
            return self.respond_as_told(lists)
        if path == "/close-after":
            self.send_response(b"ok", b"Connection: keep-alive\r\n")
            time.sleep(number("delay", 0) / 1000.0)
            return False
        if path.startswith("/hop/"):
            return self.hop(path, query, raw)
        self.send_response(b"unknown mode\n", status=b"404 Not Found")
        return True


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, tls_context):
        self.tls_context = tls_context
        super().__init__(("127.0.0.1", 0), Handler)


def remember_server_name(connection, name, context):
    connection.requested_server_name = name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.sni_callback = remember_server_name
    plain, tls = Server(None), Server(context)
    for server in (plain, tls):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(os.path.join(args.run_dir, "scripted.env.tmp"), "w") as out:
        out.write("SCRIPTED_PORT=%d\nSCRIPTED_TLS_PORT=%d\n" %
                  (plain.server_address[1], tls.server_address[1]))
    os.replace(os.path.join(args.run_dir, "scripted.env.tmp"),
               os.path.join(args.run_dir, "scripted.env"))
    threading.Event().wait()


if __name__ == "__main__":
    main()
