#!/usr/bin/env bash
# Fails, listing them, when files differ from what .clang-format makes of
# them (`make format` fixes them). CLANG_FORMAT picks the binary.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "check-format: $clang_format is not installed (scripts/install-deps.sh)" >&2
    exit 2
fi
unformatted=()
while IFS= read -r file; do
    if ! "$clang_format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(bash scripts/format-files.sh)
if ((${#unformatted[@]})); then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format; run make format" >&2
    exit 1
fi
echo "check-format: every file is formatted"
