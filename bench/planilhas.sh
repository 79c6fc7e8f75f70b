#!/usr/bin/env bash
# Benchmark of the workbook readers alone (no database): a grid of LINHAS rows x 10 columns
# (numbers, texts, dates) as .xls, .xlsx and .ods, read through the reader process as an import
# reads it; then the same at a fifth of the rows, to show the peak memory does not follow the rows.
#   bench/planilhas.sh [BUILD_DIR] [LINHAS]      (defaults: build, 100000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-100000}
for f in "$BUILD/bench/leitor-bench" "$BUILD/bench/xls-gerador" "$BUILD/marrowkite-leitor"; do
    [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }
done
export MARROWKITE_LEITOR=$BUILD/marrowkite-leitor
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for n in "$N" $((N / 5)); do
    for ext in xls xlsx ods; do
        "$BUILD/bench/xls-gerador" --grade "$n" 10 "$WORK/g$n.$ext"
        echo "g$n.$ext: $(stat -c %s "$WORK/g$n.$ext") bytes"
        "$BUILD/bench/leitor-bench" "$WORK/g$n.$ext"
    done
done
