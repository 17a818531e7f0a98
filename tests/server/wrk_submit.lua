-- wrk script: game-shaped submissions to mirrapel-hscore from random devices
-- of a board that mirrapel-hscore-load --prefill filled, for a check of the
-- load tool's figures with an independent load generator.
--
--   BOARD=200000 WORKLOAD=raise wrk -t4 -c8 -d15s --latency \
--     -s tests/server/wrk_submit.lua http://127.0.0.1:PORT/hscore4
--
-- WORKLOAD=resubmit sends 0 (the rank only); raise sends scores above every
-- prefilled best, rising with each request of a thread, so nearly every one
-- is a new best (two threads may still cross on one device).

local board = tonumber(os.getenv("BOARD") or "200000")
local raise = (os.getenv("WORKLOAD") or "raise") == "raise"
local game = os.getenv("GAME_ID") or "4719053826143970"
local counter = 0
local threads = 0

function setup(thread)
  thread:set("lane", threads)
  threads = threads + 1
end

-- lane is the global setup() gave this thread.
function init(args)
  lane = lane or 0
  math.randomseed(os.time() + lane * 7919)
end

function request()
  counter = counter + 1
  local device = string.format("prefill%010d", math.random(0, board - 1))
  local score = 0
  if raise then score = 1000000000 + counter * 64 + lane end
  local body = "Di=" .. device .. "&Gi=" .. game .. "&Gv=25&Gr=1&Dt=0&S=" .. score .. "&P="
  return wrk.format("POST", nil, {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end

function done(summary, latency, requests)
  io.write(string.format("wrk: %d requests, %d non-2xx or errors\n", summary.requests,
                         summary.errors.status + summary.errors.connect + summary.errors.read +
                           summary.errors.write + summary.errors.timeout))
end
