#!/usr/bin/env bash
# The C and C++ files that .clang-format governs: every tracked source of
# ours (installed packages under node_modules are not).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!:**/node_modules/**'
