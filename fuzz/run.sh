#!/usr/bin/env bash
# Builds the fuzz target with clang in build-fuzz and runs it for the given seconds (default 180)
# over a copy of the corpus; crashes are written to build-fuzz/artifacts/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos="${1:-180}"
build="$raiz/build-fuzz"
CXX=clang++ CC=clang cmake -S "$raiz" -B "$build" -DMARROWKITE_FUZZ=ON -DMARROWKITE_GUI=OFF -DMARROWKITE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_convenio_antigo
mkdir -p "$build/corpus" "$build/artifacts"
cp -n "$raiz"/fuzz/corpus/convenio_antigo/* "$build/corpus/" 2>/dev/null || true
"$build/fuzz/fuzz_convenio_antigo" -max_total_time="$segundos" -max_len=1200 \
  -artifact_prefix="$build/artifacts/" "$build/corpus"
