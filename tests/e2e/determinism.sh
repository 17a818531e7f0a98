#!/usr/bin/env bash
# Two seeded scripted runs of the same game give the same dumps and store.
set -euo pipefail
exec python3 "$(dirname "$0")/determinism.py"
