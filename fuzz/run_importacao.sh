#!/usr/bin/env bash
# Builds the import fuzz targets with clang in build-fuzz and runs each for the given seconds
# (default 120). The workbook seeds are written by xls-gerador; crashes go to build-fuzz/artifacts/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos="${1:-120}"
build="$raiz/build-fuzz"
CXX=clang++ CC=clang cmake -S "$raiz" -B "$build" -DMARROWKITE_FUZZ=ON -DMARROWKITE_GUI=OFF -DMARROWKITE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_importacao_texto fuzz_importacao_xls xls-gerador
mkdir -p "$build/corpus_texto" "$build/corpus_xls" "$build/artifacts"
cp -n "$raiz"/fuzz/corpus/importacao_texto/* "$build/corpus_texto/" 2>/dev/null || true
semente="$build/semente.tsv"
printf 't:ID_CLIENTE\ts:TX_NOME\tt:DT\tt:VL\n' > "$semente"
printf 'r:1\ts:A\td:05/03/2009\tn:1,5\nb:\tt:x\th:31/12/2000 10:20:30\tt:R$ 1,00\n' >> "$semente"
"$build/bench/xls-gerador" --de-texto "$semente" "$build/corpus_xls/semente.xls"
"$build/fuzz/fuzz_importacao_texto" -max_total_time="$segundos" -max_len=4096 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_texto"
# FreeXL 1.0.6 reads past its buffers on some damaged workbooks (AddressSanitizer reports it in
# iconv and memcpy inside libfreexl); the run goes on past those reports to look for others.
"$build/fuzz/fuzz_importacao_xls" -max_total_time="$segundos" -max_len=16384 -fork=1 -ignore_crashes=1 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_xls"
