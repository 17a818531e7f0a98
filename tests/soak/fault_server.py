"""A highscore server on 127.0.0.1 that misbehaves on purpose.

Each connection reads the request (or as much of it as comes within a
second) and then answers as the mode says. Every connection is held for at
most HOLD_SECONDS, so a client that never gives up cannot keep the server
(or a test) alive.
"""

import json
import socket
import threading
import time

HOLD_SECONDS = 30
VALID = b'{"I":"a fine answer","V":25,"R":3,"Gf":"","L":"http://127.0.0.1:9/page"}'
CAP_PLUS = 3 << 20  # well over the game's 1 MB answer cap


def _head(status, length=None, extra=b""):
    head = b"HTTP/1.1 " + status + b"\r\nContent-Type: application/json\r\n"
    if length is not None:
        head += b"Content-Length: " + str(length).encode() + b"\r\n"
    return head + extra + b"Connection: close\r\n\r\n"


def _until_closed(conn, seconds, stopping):
    """Waits until the peer closes, `seconds` pass or the server stops."""
    conn.settimeout(0.2)
    end = time.monotonic() + seconds
    while time.monotonic() < end and not stopping.is_set():
        try:
            if not conn.recv(4096):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def _stream(conn, total, chunk=64 << 10):
    sent = 0
    block = b"[" + b"7," * (chunk // 2 - 1) + b"7"
    try:
        while sent < total:
            conn.sendall(block)
            sent += len(block)
    except OSError:
        pass  # the client gave up: that is the point
    return sent


MODES = {
    # mode: (what it does, how the game should fail)
    "refused": "nobody listens on the port",
    "silent": "accepts, reads the request and never answers",
    "reset": "accepts and closes at once, before any answer",
    "slow": "answers a valid body only after the game's time-out",
    "drip": "sends the head at once, then the body a byte a second",
    "cut": "sends a head for 400 bytes and closes after 60",
    "huge": "declares and sends a body of 3 MB",
    "huge-stream": "sends 3 MB without a declared length",
    "garbage": "answers bytes that are not HTTP",
    "bad-json": "answers HTTP 200 with a body that is not JSON",
    "json-array": "answers HTTP 200 with JSON that is no object",
    "huge-head": "sends a head of 3 MB",
    "status-500": "answers HTTP 500",
    "cut-600": "answers status 600 and closes in the middle of its message",
    "late": "answers a valid body after a second and a half, within the time-out",
    "600-huge": "answers status 600 with a message of almost 1 MiB (just under the cap)",
    "600-hostile": "answers status 600 with NUL, terminal escapes, bidirectional overrides and invalid UTF-8",
    "600-empty": "answers status 600 with an empty message",
    "huge-inform": "answers a valid body whose text \"I\" is almost 1 MiB, with a newer version",
    "answer": "answers at once, a new text, rank and gift link each time (answer_for)",
}


def answer_for(n):
    """The body of the n-th answer (from 1) of the "answer" mode."""
    return {"I": "answer %d" % n, "V": 25, "R": n + 10, "Gf": "http://127.0.0.1:9/gift/%d" % n,
            "L": "http://127.0.0.1:9/page"}
CUT_MESSAGE = b"The server is down for a"
# Just under the game's 1 MiB cap: words, so that a toast of all of it would
# be one enormous line of text.
HUGE_MESSAGE = (b"Maintenance tonight. " * ((1 << 20) // 21))[:(1 << 20) - 1024]
HOSTILE_MESSAGE = (b"\x1b[2J\x1b]0;owned\x07Score\x00 saved\r\n\xe2\x80\xaeevil\xe2\x80\xac \xff\xfe"
                   b"ok \xc0\xaf\xed\xa0\x80 end\xe2\x81\xa6x\xe2\x81\xa9")


class FaultServer:
    def __init__(self, mode, slow_seconds=12):
        assert mode in MODES, mode
        self.mode = mode
        self.slow_seconds = slow_seconds
        self.requests = 0
        self.answered = 0
        self.lock = threading.Lock()
        self.sent = []
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.stopping = threading.Event()
        self.threads = []
        if mode == "refused":
            self.sock.close()  # the port stays unused
            return
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.acceptor.start()

    @property
    def url(self):
        return "http://127.0.0.1:%d/hscore4" % self.port

    def _accept(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.requests += 1
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            t.start()
            self.threads.append(t)

    def _read_request(self, conn):
        conn.settimeout(1.0)
        data = b""
        try:
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            while len(body) < length:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                body += chunk
        except (socket.timeout, OSError, ValueError):
            pass
        return data

    def _serve(self, conn):
        with conn:
            if self.mode == "reset":
                return
            self._read_request(conn)
            m = self.mode
            try:
                if m == "silent":
                    _until_closed(conn, HOLD_SECONDS, self.stopping)
                elif m == "slow":
                    if self.stopping.wait(self.slow_seconds):
                        return
                    conn.sendall(_head(b"200 OK", len(VALID)) + VALID)
                elif m == "answer":
                    with self.lock:
                        self.answered += 1
                        body = json.dumps(answer_for(self.answered)).encode()
                    conn.sendall(_head(b"200 OK", len(body)) + body)
                elif m == "late":
                    if self.stopping.wait(1.5):
                        return
                    conn.sendall(_head(b"200 OK", len(VALID)) + VALID)
                elif m == "drip":
                    conn.sendall(_head(b"200 OK", len(VALID)))
                    for byte in VALID:
                        if self.stopping.wait(1.0):
                            return
                        conn.sendall(bytes([byte]))
                elif m == "cut":
                    conn.sendall(_head(b"200 OK", 400) + VALID[:60])
                elif m == "huge":
                    conn.sendall(_head(b"200 OK", CAP_PLUS))
                    self.sent.append(_stream(conn, CAP_PLUS))
                elif m == "huge-stream":
                    conn.sendall(_head(b"200 OK"))
                    self.sent.append(_stream(conn, CAP_PLUS))
                elif m == "garbage":
                    conn.sendall(bytes(range(256)) * 4 + b"\r\n\r\n")
                elif m == "json-array":
                    body = b'[1, 2, {"R": 1}]'
                    conn.sendall(_head(b"200 OK", len(body)) + body)
                elif m == "huge-head":
                    conn.sendall(b"HTTP/1.1 200 OK\r\nX-Fill: ")
                    try:
                        for _ in range(CAP_PLUS // (64 << 10)):
                            conn.sendall(b"x" * (64 << 10))
                        conn.sendall(b"\r\n\r\n" + VALID)
                    except OSError:
                        pass
                elif m == "status-500":
                    body = b"Internal trouble"
                    conn.sendall(_head(b"500 Internal Server Error", len(body)) + body)
                elif m == "600-huge":
                    conn.sendall(_head(b"600 Message", len(HUGE_MESSAGE)) + HUGE_MESSAGE)
                elif m == "600-hostile":
                    conn.sendall(_head(b"600 Message", len(HOSTILE_MESSAGE)) + HOSTILE_MESSAGE)
                elif m == "huge-inform":
                    body = json.dumps({"I": "News\x1b[2J \u202e" + "x" * ((1 << 20) - 4096), "V": 26, "R": 3, "Gf": "",
                                       "L": "http://127.0.0.1:9/page"}).encode()
                    conn.sendall(_head(b"200 OK", len(body)) + body)
                elif m == "600-empty":
                    conn.sendall(_head(b"600 Message", 0))
                elif m == "cut-600":
                    conn.sendall(_head(b"600 Message", 200) + CUT_MESSAGE)
                elif m == "bad-json":
                    body = b'{"I": "half an answer", "R": 3,,, <html>'
                    conn.sendall(_head(b"200 OK", len(body)) + body)
            except OSError:
                pass

    def stop(self):
        self.stopping.set()
        if self.mode != "refused":
            self.sock.close()
            self.acceptor.join(timeout=5)
        for t in self.threads:
            t.join(timeout=HOLD_SECONDS + 5)
