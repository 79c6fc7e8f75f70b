#!/usr/bin/env bash
# Builds the import fuzz targets with clang in build-fuzz and runs each for the given seconds
# (default 120). The workbook seeds are written by xls-gerador; crashes go to build-fuzz/artifacts/.
# fuzz_importacao_xls opens its inputs through marrowkite-leitor, as the program does: a reader
# that crashes there is a refused workbook, and the target checks that the program goes on.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos="${1:-120}"
build="$raiz/build-fuzz"
CXX=clang++ CC=clang cmake -S "$raiz" -B "$build" -DMARROWKITE_FUZZ=ON -DMARROWKITE_GUI=OFF -DMARROWKITE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_importacao_texto fuzz_importacao_xls fuzz_planilha_xlsx fuzz_planilha_ods \
  marrowkite-leitor xls-gerador
export MARROWKITE_LEITOR="$build/marrowkite-leitor"
mkdir -p "$build/corpus_texto" "$build/corpus_xls" "$build/corpus_xlsx" "$build/corpus_ods" "$build/artifacts"
cp -n "$raiz"/fuzz/corpus/importacao_texto/* "$build/corpus_texto/" 2>/dev/null || true
semente="$build/semente.tsv"
printf 't:ID_CLIENTE\ts:TX_NOME\tt:DT\tt:VL\n' > "$semente"
printf 'r:1\ts:A\td:05/03/2009\tn:1,5\nb:\tt:x\th:31/12/2000 10:20:30\tt:R$ 1,00\n' >> "$semente"
"$build/bench/xls-gerador" --de-texto "$semente" "$build/corpus_xls/semente.xls"
"$build/bench/xls-gerador" --de-texto "$semente" "$build/corpus_xls/semente.xlsx"
"$build/bench/xls-gerador" --de-texto "$semente" "$build/corpus_xls/semente.ods"
# the XML targets: a sheet, its shared strings and styles; a content.xml
unzip -p "$build/corpus_xls/semente.xlsx" xl/worksheets/sheet1.xml > "$build/corpus_xlsx/semente"
printf '\n--\n' >> "$build/corpus_xlsx/semente"
unzip -p "$build/corpus_xls/semente.xlsx" xl/sharedStrings.xml >> "$build/corpus_xlsx/semente"
printf '\n--\n' >> "$build/corpus_xlsx/semente"
unzip -p "$build/corpus_xls/semente.xlsx" xl/styles.xml >> "$build/corpus_xlsx/semente"
unzip -p "$build/corpus_xls/semente.ods" content.xml > "$build/corpus_ods/semente"
"$build/fuzz/fuzz_importacao_texto" -max_total_time="$segundos" -max_len=4096 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_texto"
"$build/fuzz/fuzz_importacao_xls" -max_total_time="$segundos" -max_len=16384 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_xls"
for t in xlsx ods; do
  "$build/fuzz/fuzz_planilha_$t" -max_total_time="$segundos" -max_len=16384 -dict="$raiz/fuzz/planilha.dict" \
    -artifact_prefix="$build/artifacts/" "$build/corpus_$t"
done
