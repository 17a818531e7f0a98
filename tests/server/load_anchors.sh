#!/usr/bin/env bash
# Anchors for the load figures of server/README.md, run in the same minutes
# as the server on the same machine, so that the ratios mean something when
# the machine is shared: the same two workloads (raise: every submission a
# new best; resubmit: score 0, the rank only) over random devices of a whole
# board, with the same number of clients, against
#   redis:    a sorted set (ZADD GT, or ZINCRBY for a raise, then ZREVRANK, in
#             one EVAL), appendonly with a sync every second, like the
#             server's SQLite, which syncs at checkpoints only;
#   pgbench:  the PostgreSQL store's own submission statement on a copy of
#             its table, fsync and synchronous_commit on as the store runs.
# The store alone (no HTTP) is tests/server/load.sh with DIRECT=1.
#
#   tests/server/load_anchors.sh redis|pgbench
#   BOARD=1000000 REQUESTS=200000 CONNECTIONS=8 tests/server/load_anchors.sh redis
#
# Prints one line per workload: requests/s, p50, p99. Loopback only; needs
# redis-server and redis-benchmark (scripts/install-deps.sh --load), or
# PostgreSQL and pgbench.
set -euo pipefail

anchor=${1:?usage: load_anchors.sh redis|pgbench}
board=${BOARD:-200000}
requests=${REQUESTS:-200000}
connections=${CONNECTIONS:-8}
seconds=${SECONDS_PER_RUN:-15}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pid=""
cluster=""
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" || true; fi
  [[ -n $cluster ]] && python3 "$here/pg_cluster.py" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

case $anchor in
redis)
  command -v redis-server >/dev/null && command -v redis-benchmark >/dev/null ||
    { echo "load_anchors.sh: needs redis-server and redis-benchmark (scripts/install-deps.sh --load)" >&2; exit 2; }
  port=$(free_port)
  redis-server --bind 127.0.0.1 --port "$port" --dir "$work" --save "" --appendonly yes \
    --appendfsync everysec --daemonize no --logfile "$work/redis.log" &
  pid=$!
  for _ in $(seq 100); do redis-cli -p "$port" ping >/dev/null 2>&1 && break; sleep 0.1; done
  # Members named as redis-benchmark's __rand_int__ writes them (12 digits).
  redis-cli -p "$port" eval "for i = 0, tonumber(ARGV[1]) - 1 do
      redis.call('zadd', KEYS[1], math.random(0, 999999999), 'd' .. string.format('%012d', i)) end" \
    1 board "$board" >/dev/null
  echo "redis: board of $(redis-cli -p "$port" zcard board), $requests requests a workload, $connections clients"
  for w in raise resubmit; do
    if [[ $w == raise ]]; then
      script="redis.call('zincrby', KEYS[1], 1, ARGV[1]) return redis.call('zrevrank', KEYS[1], ARGV[1])"
    else
      script="redis.call('zadd', KEYS[1], 'GT', 0, ARGV[1]) return redis.call('zrevrank', KEYS[1], ARGV[1])"
    fi
    out=$(redis-benchmark -p "$port" -c "$connections" -n "$requests" -r "$board" --csv \
      eval "$script" 1 board d__rand_int__)
    # "test" (holding commas),"rps","avg_latency_ms","min_latency_ms","p50_latency_ms","p95_latency_ms","p99_latency_ms","max_latency_ms"
    tail -1 <<<"$out" | tr -d '"' |
      awk -F, -v w="$w" '{printf "%-9s %8.0f/s  p50 %s ms  p99 %s ms\n", w, $(NF - 6), $(NF - 3), $(NF - 1)}'
  done
  ;;
pgbench)
  command -v pgbench >/dev/null || { echo "load_anchors.sh: needs pgbench (postgresql)" >&2; exit 2; }
  cluster=$work/pg
  PG_OPTIONS=${PG_OPTIONS:--c shared_buffers=1GB -c max_wal_size=8GB -c wal_compression=lz4} \
    python3 "$here/pg_cluster.py" start "$cluster" >/dev/null
  uri=$(python3 "$here/pg_cluster.py" create "$cluster" anchor)
  # The store's tables and index; tokens of 24 hex digits like the store's.
  psql -X -q -d "$uri" <<SQL
CREATE TABLE counters (name text PRIMARY KEY, value bigint NOT NULL);
INSERT INTO counters (name, value) VALUES ('removals', 0);
CREATE SEQUENCE reached_seq;
CREATE SEQUENCE raise_seq;
CREATE TABLE scores (token text PRIMARY KEY, best integer NOT NULL, reached bigint NOT NULL, writer xid8 NOT NULL);
CREATE INDEX scores_by_writer ON scores (writer);
INSERT INTO scores SELECT lpad(to_hex(i), 24, '0'), (random() * 999999999)::integer, nextval('reached_seq'),
  pg_current_xact_id() FROM generate_series(0, $board - 1) AS i;
VACUUM ANALYZE scores;
CHECKPOINT;
SQL
  xmax=$(psql -X -A -t -q -d "$uri" -c "SELECT pg_snapshot_xmax(pg_current_snapshot())")
  echo "pgbench: board of $board, $seconds s a workload, $connections clients"
  # The statements the PostgreSQL store runs for one submission
  # (server/hscore/PgScoreStore.cpp), kept the same here: a raise is the
  # write and the look for others' rows in one statement, a resubmission
  # (a score at or below the best already known) the look alone. Each
  # client carries the last look's marks to its next statement (\aset), as
  # each server process does, and its session has the store's settings.
  # The first in-progress list, xid 0, names no transaction.
  marks="m AS (SELECT pg_snapshot_xmax(snap)::text AS xmax,
  (SELECT string_agg(x::text, ',') FROM pg_snapshot_xip(snap) AS x) AS xip,
  (SELECT value FROM counters WHERE name = 'removals') AS removals FROM pg_current_snapshot() AS snap)"
  since="SELECT 2 AS kind, c.token, c.best, c.reached FROM scores c
  WHERE c.writer >= (:xmax)::xid8 OR c.writer = ANY(('{' || :xip || '}')::xid8[])"
  answer="SELECT m.xmax, m.xip, m.removals, r.kind, r.token, r.best, r.reached FROM m LEFT JOIN r ON true"
  for w in raise resubmit; do
    if [[ $w == raise ]]; then
      cat >"$work/$w.sql" <<SQL
\\set d random(0, $board - 1)
WITH up AS (
  INSERT INTO scores (token, best, reached, writer)
  VALUES (lpad(to_hex((:d)::integer), 24, '0'), (1000000000 + nextval('raise_seq'))::integer, nextval('reached_seq'), pg_current_xact_id())
  ON CONFLICT (token) DO UPDATE SET best = excluded.best, reached = excluded.reached, writer = excluded.writer
  WHERE excluded.best > scores.best
  RETURNING best, reached), $marks,
r AS (SELECT 1 AS kind, NULL::text AS token, best, reached FROM up
  UNION ALL SELECT 1, NULL, best, reached FROM scores WHERE token = lpad(to_hex((:d)::integer), 24, '0') AND NOT EXISTS (SELECT 1 FROM up)
  UNION ALL $since)
$answer
\\aset
SQL
    else
      cat >"$work/$w.sql" <<SQL
WITH $marks, r AS ($since)
$answer
\\aset
SQL
    fi
    out=$(PGOPTIONS="-c plan_cache_mode=force_generic_plan -c enable_seqscan=off -c jit=off" \
      pgbench -n -M prepared -c "$connections" -j "$connections" -T "$seconds" -r -f "$work/$w.sql" -P 100 \
      -D xmax="$xmax" -D xip=0 --log --log-prefix "$work/$w" "$uri" 2>&1)
    tps=$(sed -n 's/^tps = \([0-9.]*\).*/\1/p' <<<"$out")
    # Per-transaction latencies (microseconds, third field) from the logs.
    cat "$work/$w".* | awk '{print $3}' | sort -n >"$work/$w.lat"
    n=$(wc -l <"$work/$w.lat")
    p50=$(sed -n "$(( n / 2 + 1 ))p" "$work/$w.lat")
    p99=$(sed -n "$(( n * 99 / 100 + 1 ))p" "$work/$w.lat")
    awk -v w="$w" -v t="$tps" -v a="$p50" -v b="$p99" \
      'BEGIN {printf "%-9s %8.0f/s  p50 %.3f ms  p99 %.3f ms\n", w, t, a / 1000, b / 1000}'
    rm -f "$work/$w".[0-9]*
  done
  ;;
*)
  echo "load_anchors.sh: unknown anchor $anchor (redis, pgbench)" >&2
  exit 2
  ;;
esac
