#!/usr/bin/env python3
"""A burst of connects against mirrapel-hscore on loopback, for its figure.

Starts the server (fresh data folder, a free port), then a normal client on
127.0.0.1 asks /healthz every 20 ms, each time on a fresh connection and on
a kept one, while COUNT connections (default 10,000) are opened as fast as
possible from 127.0.0.2 to 127.0.0.9 and held for a moment. Prints the
normal client's slowest answers during the burst and how the burst's
connections were answered.

    tests/server/connect_burst.py build/server/mirrapel-hscore [COUNT]
"""
import os
import re
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time


def start(binary, data):
    proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--data", data, "--quiet"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    port = re.search(r"127\.0\.0\.1:(\d+)", line)
    if not port:
        proc.kill()
        sys.exit("connect_burst: the server did not start: " + line)
    return proc, int(port.group(1))


def health(sock):
    sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
    got = b""
    while not got.endswith(b"ok\n"):
        chunk = sock.recv(4096)
        if not chunk:
            raise OSError("closed")
        got += chunk
    return got


def main():
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 1000), hard))
    with tempfile.TemporaryDirectory() as data:
        proc, port = start(binary, data)
        try:
            kept = socket.create_connection(("127.0.0.1", port), timeout=5)
            health(kept)
            done = threading.Event()
            fresh_ms, kept_ms = [], []

            def normal():
                while not done.is_set():
                    t0 = time.monotonic()
                    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                        health(s)
                    t1 = time.monotonic()
                    health(kept)
                    t2 = time.monotonic()
                    fresh_ms.append((t1 - t0) * 1000)
                    kept_ms.append((t2 - t1) * 1000)
                    time.sleep(0.02)

            client = threading.Thread(target=normal)
            client.start()
            time.sleep(0.2)
            burst = []
            t0 = time.monotonic()
            for i in range(count):
                s = socket.socket()
                s.bind(("127.0.0.%d" % (2 + i % 8), 0))
                s.setblocking(False)
                try:
                    s.connect(("127.0.0.1", port))
                except BlockingIOError:
                    pass
                burst.append(s)
            opened = time.monotonic() - t0
            time.sleep(1.0)
            done.set()
            client.join()
            refused = 0
            for s in burst:
                try:
                    refused += 1 if s.recv(64).startswith(b"HTTP/1.1 503") else 0
                except OSError:
                    pass
                s.close()
            kept.close()
            worst = lambda xs: max(xs) if xs else 0.0
            print("connect burst: %d connects in %.2f s (%d answered 503 over the per-address cap); normal "
                  "client: %d answers, fresh connection worst %.1f ms, kept connection worst %.1f ms"
                  % (count, opened, refused, len(fresh_ms), worst(fresh_ms), worst(kept_ms)))
        finally:
            proc.terminate()
            proc.wait(timeout=10)


if __name__ == "__main__":
    main()
