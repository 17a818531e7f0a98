#!/usr/bin/env python3
"""The highscore server on both of its stores, as real processes on loopback.

- differential: the same shuffled submissions, full of ties, sent one after
  another through SQLite, through one server on PostgreSQL and through four
  servers sharing one PostgreSQL database (round robin): every answer's rank,
  every final rank and best, and every token are the same in all three.
- restart: the PostgreSQL servers started again give the same final ranks
  (equal bests re-sent keep their tie order).
- stray transaction: a transaction held open in another database of the
  cluster; two servers still give every rank right and their catch-up reads
  each written row about once (counted in /metrics), not every row written
  since the transaction began.
- concurrent raises: many writers to one PostgreSQL server at once: every
  answer's rank within the bounds the other commits before and after it
  allow, every rank right afterwards; a statement that fails answers the
  server error and moves no rank.
- remove: --remove against PostgreSQL while four servers run; each of them
  moves the devices below up.
- loop connections: a server without verification answers submissions
  past one that waits for a row lock, each with its own rank; a restart of
  PostgreSQL mid-flight answers the server error, and the server goes on.
- kill: writers keep submitting while servers are killed with SIGKILL (and
  PostgreSQL is stopped the hard way); afterwards every acknowledged best is
  in the store.
- verified boards: shuffled submissions with replays (verified, refused,
  none) through SQLite and through four servers sharing PostgreSQL give the
  same all-time, day and week boards with the same verified marks; a server
  killed while verifying loses no replay: another one verifies it.

Usage: hscore_stores.py WORK_DIR (MIRRAPEL_HSCORE names the server program).
A private PostgreSQL cluster is made in WORK_DIR, reached by a socket there,
and stopped at the end.
"""

import base64
import bisect
import http.client
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

HSCORE = os.environ["MIRRAPEL_HSCORE"]
# A verifier that answers what the replay's bytes say (tests/server/verifier).
VERIFIER = os.environ.get("MIRRAPEL_HOSTILE_VERIFIER", "")
GAME = "4719053826143970"
WORK = os.path.abspath(sys.argv[1])


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pg_cluster import Cluster, ClusterError  # noqa: E402


# --- servers ----------------------------------------------------------------

RUNNING = []  # every server started, for the cleanup


class Server:
    def __init__(self, name, store_args, extra=()):
        self.name = name
        self.store_args = list(store_args)
        self.extra = list(extra)
        self.proc = None
        self.port = None
        self.start()

    def start(self):
        log = open(os.path.join(WORK, self.name + ".log"), "a")
        RUNNING.append(self)
        self.proc = subprocess.Popen([HSCORE, "--listen", "127.0.0.1:0", "--quiet", "--rate-per-address", "0",
                                      "--rate-per-device", "0"] + self.store_args + self.extra,
                                     stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.proc.stdout.readline()
        match = re.match(r"mirrapel-hscore listening on 127\.0\.0\.1:(\d+),", line)
        if not match:
            fail("%s did not start: %r (see %s.log)" % (self.name, line, self.name))
        self.port = int(match.group(1))

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(self.name + " did not stop on SIGTERM")
        if status != 0:
            fail("%s exited with %d" % (self.name, status))


def submit(port, device, score, timeout=10):
    """(status, rank, token) of one submission; status None when the
    connection failed."""
    body = "Di=%s&Gi=%s&Gv=25&Gr=1&Dt=0&S=%d&P=" % (device, GAME, score)
    try:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
        conn.request("POST", "/hscore4", body, {"Content-Type": "application/x-www-form-urlencoded"})
        res = conn.getresponse()
        text = res.read().decode()
        conn.close()
    except (OSError, http.client.HTTPException):
        return None, None, None
    if res.status != 200:
        return res.status, None, None
    rank = int(re.search(r'"R":(\d+)', text).group(1))
    token = re.search(r"me=([0-9a-f]+)", text).group(1)
    return 200, rank, token


def get(port, path):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("GET", path)
    res = conn.getresponse()
    text = res.read().decode()
    conn.close()
    return res.status, text


def send_replay(port, device, score, replay):
    """The status and body of one replay request."""
    encoded = base64.urlsafe_b64encode(replay.encode()).decode().rstrip("=")
    body = "Di=%s&Gi=%s&S=%d&Rp=%s" % (device, GAME, score, encoded)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("POST", "/hscore4/replay", body, {"Content-Type": "application/x-www-form-urlencoded"})
    res = conn.getresponse()
    text = res.read().decode()
    conn.close()
    return res.status, text


def waiting(port):
    text = get(port, "/metrics")[1]
    match = re.search(r"^mirrapel_hscore_verification_queued (\d+)$", text, re.M)
    return int(match.group(1)) if match else None


def wait_verified(servers, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if all(waiting(s.port) == 0 for s in servers):
            return
        time.sleep(0.1)
    fail("replays still waiting after %d s: %s" % (seconds, [waiting(s.port) for s in servers]))


def boards(port):
    """Each board as (rank, best, verified) rows, and the names apart."""
    out = {}
    for period in ("all", "today", "week"):
        status, text = get(port, "/board?period=%s&top=100" % period)
        if status != 200:
            fail("/board?period=%s answered %d" % (period, status))
        doc = json.loads(text)
        out[period] = [(r["rank"], r["best"], r["verified"]) for r in doc["top"]]
        out[period + " names"] = [r["name"] for r in doc["top"]]
    return out


def verified_boards(cluster):
    rng = random.Random(29)
    devices = ["%032x" % rng.getrandbits(128) for _ in range(60)]
    kinds = {d: rng.choice(["honest", "honest", "inflated", "none"]) for d in devices}
    plan = [(rng.choice(devices), rng.randrange(0, 60)) for _ in range(400)]
    rng.shuffle(plan)
    extra = ["--verify", "mark", "--verifier", VERIFIER, "--verify-precheck", "off", "--verify-workers", "2",
             "--verify-timeout", "2"]
    cluster.create("verified")
    setups = {
        "sqlite": [Server("sqlite-verified", ["--data", os.path.join(WORK, "sqlite-verified")], extra)],
        "pg4": [Server("pg-verified-%d" % i, ["--store", cluster.uri("verified")], extra) for i in range(4)],
    }
    result = {}
    for name, servers in setups.items():
        best = {}
        for i, (device, score) in enumerate(plan):
            port = servers[i % len(servers)].port
            if score > best.get(device, -1) and kinds[device] != "none":
                reached = score if kinds[device] == "honest" else score // 2
                replay = 'answer {"score":%d,"device":"%s"} 0\n' % (reached, device)
                status, text = send_replay(port, device, score, replay)
                if status != 200:
                    fail("%s: replay %d answered %d %s" % (name, i, status, text))
            if submit(port, device, score)[0] != 200:
                fail("%s: submission %d refused" % (name, i))
            best[device] = max(best.get(device, -1), score)
        wait_verified(servers, 60)
        seen = [boards(s.port) for s in servers]
        if any(b != seen[0] for b in seen):
            fail("%s: the servers show different boards" % name)
        result[name] = seen[0]
    for period in ("all", "today", "week"):
        if result["sqlite"][period] != result["pg4"][period]:
            diff = [(a, b) for a, b in zip(result["sqlite"][period], result["pg4"][period]) if a != b]
            fail("the %s boards differ (SQLite, PostgreSQL): %s" % (period, diff[:5] or
                 (len(result["sqlite"][period]), len(result["pg4"][period]))))
    marked = sum(1 for row in result["sqlite"]["all"] if row[2])
    honest = sum(1 for d in set(d for d, _ in plan) if kinds[d] == "honest")
    if marked != honest:
        fail("%d verified marks on the all-time board, %d honest devices" % (marked, honest))
    print("verified boards: %d submissions with replays; SQLite and four PostgreSQL servers show the same "
          "all-time, day and week boards, %d verified" % (len(plan), marked), flush=True)

    # A server killed mid-verification: its claimed replays go to the other
    # once their claims run out (the verify timeout plus 10 s).
    a, b = setups["pg4"][0], setups["pg4"][1]
    for k in range(4):
        device = "%032x" % (k + 1)
        replay = 'slow 1500 {"score":%d,"device":"%s"} 0\n' % (100 + k, device)
        if send_replay(a.port, device, 100 + k, replay)[0] != 200:
            fail("kill while verifying: replay refused")
        submit(a.port, device, 100 + k)
    time.sleep(0.5)
    a.kill()
    wait_verified([b], 40)
    status, text = get(b.port, "/board?period=all&top=100")
    rows = json.loads(text)["top"]
    slow = [r for r in rows if r["best"] in (100, 101, 102, 103)]
    if len(slow) != 4 or not all(r["verified"] for r in slow):
        fail("kill while verifying: %s" % slow)
    print("kill while verifying: the four replays a killed server held were verified by another", flush=True)
    for servers in setups.values():
        for s in servers:
            if s.proc.poll() is None:
                s.stop()


def sqlite_bests(folder):
    out = subprocess.run(["sqlite3", os.path.join(folder, "hscore.db"), "SELECT token, best FROM scores"],
                         stdout=subprocess.PIPE, text=True, check=True)
    return {t: int(b) for t, b in (line.split("|") for line in out.stdout.split())}


def pg_bests(cluster, database):
    out = cluster.sql(database, "SELECT token || '|' || best FROM scores")
    return {t: int(b) for t, b in (line.split("|") for line in out.split())}


# --- the checks -------------------------------------------------------------

def differential(cluster):
    rng = random.Random(17)
    devices = ["%032x" % rng.getrandbits(128) for _ in range(150)]
    plan = [(rng.choice(devices), rng.randrange(0, 40)) for _ in range(1500)]
    rng.shuffle(plan)
    sent_best = {}
    for device, score in plan:
        sent_best[device] = max(sent_best.get(device, -1), score)

    cluster.create("one")
    cluster.create("four")
    setups = {
        "sqlite": [Server("sqlite", ["--data", os.path.join(WORK, "sqlite")])],
        "pg1": [Server("pg1", ["--store", cluster.uri("one")])],
        "pg4": [Server("pg4-%d" % i, ["--store", cluster.uri("four")]) for i in range(4)],
    }
    answers = {}
    finals = {}
    tokens = {}
    for name, servers in setups.items():
        ranks = []
        mine = {}
        for i, (device, score) in enumerate(plan):
            status, rank, token = submit(servers[i % len(servers)].port, device, score)
            if status != 200:
                fail("%s: submission %d answered %s" % (name, i, status))
            if mine.setdefault(device, token) != token:
                fail("%s: a device got two tokens" % name)
            ranks.append(rank)
        answers[name] = ranks
        tokens[name] = mine
        # Afterwards every server of the setup tells every device the same.
        final = {}
        for device in devices:
            if device not in mine:
                continue
            seen = {submit(s.port, device, 0)[1:] for s in servers}
            if len(seen) != 1:
                fail("%s: the servers disagree on a device: %s" % (name, seen))
            final[device] = seen.pop()[0]
        finals[name] = final

    for name in ("pg1", "pg4"):
        for i, (a, b) in enumerate(zip(answers["sqlite"], answers[name])):
            if a != b:
                fail("answer %d: rank %d on SQLite, %d on %s" % (i, a, b, name))
        if finals[name] != finals["sqlite"]:
            fail("final ranks differ between SQLite and " + name)
    # The page's top rows: the same ranks and scores from every setup (the
    # names differ, each store having its own token key).
    pages = {}
    for name, servers in setups.items():
        conn = http.client.HTTPConnection("127.0.0.1", servers[-1].port, timeout=10)
        conn.request("GET", "/leaderboard")
        html = conn.getresponse().read().decode()
        # The all-time board: the table before the day's.
        html = html.split('<h2 id="day"')[0]
        pages[name] = re.findall(r'data-rank="(\d+)".*?class="score">(\d+)<', html)
    if len(pages["sqlite"]) != 50 or pages["pg1"] != pages["sqlite"] or pages["pg4"] != pages["sqlite"]:
        fail("the pages' top rows differ: %s" % {k: v[:5] for k, v in pages.items()})
    # Started again, the PostgreSQL servers load the order from the rows:
    # a re-sent equal best must not have moved its device behind the others
    # tied with it. An equal best that reaches a server before it has seen
    # the first one (its look comes after) is written, so it goes the long
    # way here: first tie through one server, second through another, the
    # first's again through a third.
    four = setups["pg4"]
    first, second = "tie-first", "tie-second"
    for device, server in ((first, four[0]), (second, four[1]), (first, four[2])):
        if submit(server.port, device, 0)[0] != 200:
            fail("pg4: a tie submission failed")
    for name in ("pg1", "pg4"):
        for s in setups[name]:
            s.stop()
            s.start()
        again = {}
        for device in finals[name]:
            seen = {submit(s.port, device, 0)[1] for s in setups[name]}
            if len(seen) != 1:
                fail("%s after a restart: the servers disagree on a device: %s" % (name, seen))
            again[device] = seen.pop()
        if again != finals["sqlite"]:
            moved = sum(1 for d in again if again[d] != finals["sqlite"][d])
            fail("%s after a restart: %d devices changed rank" % (name, moved))
    for s in four:
        ranks = [submit(s.port, d, 0)[1] for d in (first, second)]
        if ranks[0] != ranks[1] - 1:
            fail("pg4 after a restart: the first of a tie is %s, the second %s" % tuple(ranks))
    ranks = sorted(finals["sqlite"].values())
    if ranks != list(range(1, len(ranks) + 1)):
        fail("final ranks are not 1..n")

    stored = {"sqlite": sqlite_bests(os.path.join(WORK, "sqlite")), "pg1": pg_bests(cluster, "one"),
              "pg4": pg_bests(cluster, "four")}
    for name, bests in stored.items():
        by_device = {d: bests.get(t) for d, t in tokens[name].items()}
        if by_device != sent_best:
            fail(name + ": the stored bests are not the best sent")
    print("differential: %d submissions, %d devices: SQLite, one and four PostgreSQL servers agree"
          % (len(plan), len(sent_best)), flush=True)

    # An operator removes the leader through the PostgreSQL store while four
    # servers run; each moves the devices below up.
    order = sorted(finals["pg4"], key=lambda d: finals["pg4"][d])
    leader, second = order[0], order[1]
    out = subprocess.run([HSCORE, "--remove", tokens["pg4"][leader], "--store", cluster.uri("four")],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if out.returncode != 0:
        fail("--remove on PostgreSQL: %d %s" % (out.returncode, out.stderr))
    for s in setups["pg4"]:
        rank = submit(s.port, second, 0)[1]
        if rank != 1:
            fail("after --remove, %s gives the second device rank %s" % (s.name, rank))
    print("remove: all four servers moved the second device to rank 1", flush=True)

    # Concurrent writers on all four at once: distinct final bests, so the
    # final ranks are known whatever the order; each server must know them.
    cluster.create("busy")
    busy = [Server("pg-busy-%d" % i, ["--store", cluster.uri("busy")]) for i in range(4)]
    setups["busy"] = busy
    rng = random.Random(23)
    final_best = {"c%04d" % i: 10 * (i + 1) for i in range(400)}
    jobs = [(d, b) for d, b in final_best.items()] + \
           [(d, rng.randrange(0, b)) for d, b in final_best.items() for _ in range(4)]
    rng.shuffle(jobs)
    errors = []

    def send(part):
        for k, (device, score) in enumerate(part):
            if submit(busy[k % 4].port, device, score)[0] != 200:
                errors.append(device)

    threads = [threading.Thread(target=send, args=(jobs[n::12],)) for n in range(12)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        fail("concurrent writers: %d submissions failed" % len(errors))
    for device, best in final_best.items():
        expected = len(final_best) - best // 10 + 1
        for s in busy:
            rank = submit(s.port, device, 0)[1]
            if rank != expected:
                fail("concurrent writers: %s gives rank %s, expected %d" % (s.name, rank, expected))
    print("concurrent: %d submissions from 12 writers over four servers, every rank right on each" % len(jobs),
          flush=True)

    for servers in setups.values():
        for s in servers:
            s.stop()


def concurrent_raises(cluster):
    """Raises of one server from many writers at once, each one's look in
    the statement that writes it: each answer's rank lies within what the
    commits acknowledged before it was sent and the submissions sent before
    it was answered allow, and afterwards every rank is right. Then
    statements that fail (a check given to the table here refuses some
    scores) answer the server error and move no rank: the server's ranks
    afterwards are those of the rows in the store."""
    cluster.create("raises")
    # Without verification a submission writes only its score.
    server = Server("pg-raises", ["--store", cluster.uri("raises"), "--verify", "off"])
    rng = random.Random(31)
    writers, per_writer, raises = 24, 4, 20
    devices = ["b%02d-%d" % (n, i) for n in range(writers) for i in range(per_writer)]
    # Distinct scores, rising for each device: no ties, each one a raise.
    scores = rng.sample(range(1, 1000000), len(devices) * raises)
    plan = {d: sorted(scores[k * raises:(k + 1) * raises]) for k, d in enumerate(devices)}
    tokens = {}
    log = {d: [] for d in devices}  # per device, in order: (sent, answered, score, status, rank)

    def run(make_jobs):
        def writer(n):
            for device, score in make_jobs(n):
                sent = time.monotonic()
                status, rank, token = submit(server.port, device, score)
                log[device].append((sent, time.monotonic(), score, status, rank))
                if token:
                    tokens[device] = token

        threads = [threading.Thread(target=writer, args=(n,)) for n in range(writers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    def mine(n):
        return [(d, s) for step in range(raises) for d in devices[n * per_writer:(n + 1) * per_writer]
                for s in plan[d][step:step + 1]]

    run(mine)
    total = len(devices) * raises
    # Each device's scores rise in the order sent, one at a time: the first
    # of its entries above a score is the first acknowledged and sent.
    by_score = {d: [e[2] for e in entries] for d, entries in log.items()}
    for device, entries in log.items():
        for sent, answered, score, status, rank in entries:
            if status != 200:
                fail("concurrent raises: a submission answered %s" % status)
            # Devices surely above: a higher score of theirs acknowledged
            # before this was sent; possibly above: one sent before this
            # was answered.
            low = high = 0
            for d, e in log.items():
                j = bisect.bisect_right(by_score[d], score)
                if d != device and j < len(e):
                    low += e[j][1] < sent
                    high += e[j][0] < answered
            if not 1 + low <= rank <= 1 + high:
                fail("concurrent raises: score %d ranked %d, outside %d..%d" % (score, rank, 1 + low, 1 + high))
    final = {d: plan[d][-1] for d in devices}
    for device, best in final.items():
        expected = 1 + sum(1 for b in final.values() if b > best)
        rank = submit(server.port, device, 0)[1]
        if rank != expected:
            fail("concurrent raises: %s has rank %s after the writers, expected %d" % (device, rank, expected))
    print("concurrent raises: %d from %d writers to one server, every answer's rank within its bounds"
          % (total, writers), flush=True)

    # One score in four above what the table now accepts.
    cluster.sql("raises", "ALTER TABLE scores ADD CONSTRAINT below_limit CHECK (best < 2000000)")
    more = {d: [1000000 + 10 * (k * raises + i) + (1000000 if rng.random() < 0.25 else 0) for i in range(3)]
            for k, d in enumerate(devices)}
    for entries in log.values():
        entries.clear()
    run(lambda n: [(d, more[d][i]) for i in range(3) for d in devices[n * per_writer:(n + 1) * per_writer]])
    refused = 0
    for device, entries in log.items():
        for _, _, score, status, _ in entries:
            if status is None or (score >= 2000000 and status == 200):
                fail("concurrent raises: score %d over the check answered %s" % (score, status))
            refused += status != 200
    held = pg_bests(cluster, "raises")
    for device, entries in log.items():
        acked = [score for _, _, score, status, _ in entries if status == 200]
        if held[tokens[device]] != max(acked + [final[device]]):
            fail("concurrent raises: %s holds %d, acknowledged %s" % (device, held[tokens[device]], acked))
    order = cluster.sql("raises", "SELECT token, row_number() OVER (ORDER BY best DESC, reached) FROM scores")
    stored = dict(line.split("|") for line in order.split())
    for device in devices:
        rank = submit(server.port, device, 0)[1]
        if str(rank) != stored[tokens[device]]:
            fail("concurrent raises: after failed commits %s has rank %s, the store says %s"
                 % (device, rank, stored[tokens[device]]))
    server.stop()
    print("concurrent raises: %d of %d refused by the table's check, every rank the store's"
          % (refused, len(devices) * 3), flush=True)


def catchup_counts(port):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("GET", "/metrics")
    text = conn.getresponse().read().decode()
    conn.close()
    looks = int(re.search(r"^mirrapel_hscore_catchup_looks_total (\d+)$", text, re.M).group(1))
    rows = int(re.search(r"^mirrapel_hscore_catchup_rows_total (\d+)$", text, re.M).group(1))
    return looks, rows


def stray_transaction(cluster):
    """A transaction with an id held open in another database: the catch-up
    of two servers on this one must read about the rows written, not all of
    them since the transaction began."""
    cluster.create("stray")
    cluster.create("elsewhere")
    holder = subprocess.Popen(["psql", "-X", "-q", "-A", "-t", "-d", cluster.uri("elsewhere")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        holder.stdin.write("BEGIN;\nSELECT pg_current_xact_id();\n")
        holder.stdin.flush()
        holder.stdout.readline()  # its id: the transaction holds one now
        servers = [Server("pg-stray-%d" % i, ["--store", cluster.uri("stray")]) for i in range(2)]
        devices = ["s%04d" % i for i in range(600)]
        written = 0
        for phase in range(2):
            before = [catchup_counts(s.port) for s in servers]
            part = devices[phase * 300:(phase + 1) * 300]
            for k, device in enumerate(part):
                if submit(servers[k % 2].port, device, 10 * (devices.index(device) + 1))[0] != 200:
                    fail("stray transaction: a submission failed")
            written += len(part)
            for s, (looks0, rows0) in zip(servers, before):
                looks, rows = catchup_counts(s.port)
                # Each server reads the rows of both, each about once; with
                # the look pinned to the open transaction it would read
                # every row since, some 45,000 a phase.
                if rows - rows0 > 2 * len(part) + 20 or looks - looks0 < len(part) // 2:
                    fail("stray transaction: %s read %d rows in %d looks for %d rows written"
                         % (s.name, rows - rows0, looks - looks0, len(part)))
        for device in devices:
            expected = len(devices) - devices.index(device)
            for s in servers:
                rank = submit(s.port, device, 0)[1]
                if rank != expected:
                    fail("stray transaction: %s gives rank %s, expected %d" % (s.name, rank, expected))
        still = cluster.sql("postgres", "SELECT count(*) FROM pg_stat_activity"
                                        " WHERE datname = 'elsewhere' AND backend_xid IS NOT NULL").strip()
        if still != "1":
            fail("stray transaction: the open transaction ended during the check")
        for s in servers:
            s.stop()
        print("stray transaction: %d submissions over two servers beside a transaction held open elsewhere,"
              " every rank right, catch-up rows about the rows written" % written, flush=True)
    finally:
        holder.stdin.close()
        holder.wait(timeout=10)


def loop_connections(cluster):
    """A server without verification runs its submissions on connections of
    its event loop, without blocking it: a raise waiting for a row lock holds
    up no other submission, and the answers, arriving out of order, each
    reach their own request with the rank of what had committed. A restart
    of PostgreSQL while a raise is in flight answers it the server error,
    and the next submissions find the store again."""
    cluster.create("loop")
    server = Server("pg-loop", ["--store", cluster.uri("loop"), "--verify", "off"])
    bests = {}

    def check(device, score):
        status, rank, token = submit(server.port, device, score)
        bests[device] = max(bests.get(device, 0), score)
        expected = 1 + sum(1 for d, b in bests.items() if b > bests[device])
        if status != 200 or rank != expected:
            fail("loop connections: %s at %d answered %s rank %s, expected %d" % (device, score, status, rank,
                                                                                    expected))
        return token

    token = check("held", 100)
    for i, score in enumerate([50, 150, 250]):
        check("other%d" % i, score)

    def hold_and_raise(score, answered):
        holder = subprocess.Popen(["psql", "-X", "-q", "-A", "-t", "-d", cluster.uri("loop")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        holder.stdin.write("BEGIN;\nSELECT 1 FROM scores WHERE token = '%s' FOR UPDATE;\n" % token)
        holder.stdin.flush()
        if holder.stdout.readline().strip() != "1":
            fail("loop connections: the row was not locked")
        raise_ = threading.Thread(target=lambda: answered.append(submit(server.port, "held", score, timeout=60)))
        raise_.start()
        for _ in range(600):
            waiting = cluster.sql("postgres", "SELECT count(*) FROM pg_stat_activity"
                                              " WHERE datname = 'loop' AND wait_event_type = 'Lock'").strip()
            if waiting == "1":
                return holder, raise_
            time.sleep(0.05)
        fail("loop connections: the raise never waited for the lock")

    answered = []
    holder, raise_ = hold_and_raise(300, answered)
    # The raise of held waits; the board it is answered against has 100.
    for i, score in enumerate([120, 400, 20, 260]):
        check("late%d" % i, score)
    if answered:
        fail("loop connections: the raise was answered through the lock: %s" % answered)
    holder.stdin.write("COMMIT;\n")
    holder.stdin.close()
    holder.wait(timeout=10)
    raise_.join(timeout=60)
    bests["held"] = 300
    expected = 1 + sum(1 for b in bests.values() if b > 300)
    if answered != [(200, expected, token)]:
        fail("loop connections: the held raise answered %s, expected rank %d" % (answered, expected))

    answered = []
    holder, raise_ = hold_and_raise(500, answered)
    cluster.stop("immediate")
    cluster.start()
    raise_.join(timeout=60)
    holder.stdin.close()
    holder.wait(timeout=10)
    if len(answered) != 1 or answered[0][0] != 600:
        fail("loop connections: a raise in flight through a restart answered %s, not the server error" % answered)
    # Its transaction never committed: held stays at 300.
    check("after", 280)
    check("held", 0)
    server.stop()
    print("loop connections: answers out of order past a row lock, a restart mid-flight answered the server"
          " error, the store found again", flush=True)


def kill_rounds(name, servers, bests, restart_store=None, rounds=5):
    """Writers submit rising scores while servers are SIGKILLed and started
    again (and the store restarted, when given); then every acknowledged
    score must be held."""
    acked = {}
    sent = {}
    tokens = {}
    count = [0]
    lock = threading.Lock()
    running = threading.Event()
    running.set()

    def writer(n):
        rng = random.Random(n)
        devices = ["w%02dd%03d" % (n, i) for i in range(40)]
        while running.is_set():
            device = rng.choice(devices)
            with lock:
                score = sent.get(device, 0) + rng.randrange(1, 50)
                sent[device] = score
                port = rng.choice(servers).port
            status, _, token = submit(port, device, score, timeout=5)
            if status == 200:
                with lock:
                    acked[device] = max(acked.get(device, 0), score)
                    tokens[device] = token
                    count[0] += 1

    threads = [threading.Thread(target=writer, args=(n,)) for n in range(16)]
    for t in threads:
        t.start()
    rng = random.Random(5)
    for r in range(rounds):
        time.sleep(0.6)
        victim = rng.choice(servers)
        victim.kill()
        time.sleep(0.1)
        victim.start()
    if restart_store:
        time.sleep(0.5)
        restart_store()
        # The servers reconnect by themselves.
        before = count[0]
        time.sleep(1.5)
        if count[0] == before:
            fail(name + ": nothing acknowledged after the store came back")
    time.sleep(0.5)
    running.clear()
    for t in threads:
        t.join()
    for s in servers:
        s.stop()
    held = bests()
    if not acked:
        fail(name + ": nothing was acknowledged")
    for device, score in acked.items():
        best = held.get(tokens[device])
        if best is None or best < score or best > sent[device]:
            fail("%s: device %s was acknowledged %d, the store holds %s" % (name, device, score, best))
    print("kill %s: %d rounds, %d acknowledged submissions of %d devices, every best held"
          % (name, rounds, count[0], len(acked)), flush=True)


def main():
    # A time-out's SIGTERM still runs the cleanup below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    cluster = Cluster(os.path.join(WORK, "pg"))
    try:
        cluster.init()
    except ClusterError as e:
        fail(str(e))
    try:
        differential(cluster)
        concurrent_raises(cluster)
        stray_transaction(cluster)
        loop_connections(cluster)
        if VERIFIER:
            verified_boards(cluster)
        else:
            print("verified boards: SKIPPED, no MIRRAPEL_HOSTILE_VERIFIER", flush=True)

        folder = os.path.join(WORK, "sqlite-kill")
        kill_rounds("sqlite", [Server("sqlite-kill", ["--data", folder])], lambda: sqlite_bests(folder))

        cluster.create("kill")
        # The second without verification: its submissions go on the loop's
        # own connections.
        servers = [Server("pg-kill-%d" % i, ["--store", cluster.uri("kill")] + (["--verify", "off"] if i else []))
                   for i in range(2)]

        def restart_postgres():
            cluster.stop("immediate")
            cluster.start()

        kill_rounds("postgresql", servers, lambda: pg_bests(cluster, "kill"), restart_postgres)
    finally:
        for s in RUNNING:
            if s.proc.poll() is None:
                s.proc.kill()
                s.proc.wait()
        cluster.stop()
    print("hscore_stores: all checks passed", flush=True)


if __name__ == "__main__":
    main()
