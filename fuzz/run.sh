#!/usr/bin/env bash
# Builds the Convênio 115 fuzz targets with clang in build-fuzz and runs each for the given seconds
# (default 180) over a copy of its corpus: the writer's records, the old-layout readers, the
# checker's line checks and the checker over whole deliveries (seeds written by convenio115-bench).
# Crashes are written to build-fuzz/artifacts/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
segundos="${1:-180}"
build="$raiz/build-fuzz"
CXX=clang++ CC=clang cmake -S "$raiz" -B "$build" -DMARROWKITE_FUZZ=ON -DMARROWKITE_GUI=OFF -DMARROWKITE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_convenio115 fuzz_convenio_antigo fuzz_verificar_convenio \
  fuzz_verificar_entrega convenio115-bench
mkdir -p "$build/corpus" "$build/corpus_convenio115" "$build/corpus_verificar" "$build/corpus_entrega" \
  "$build/artifacts"
cp -n "$raiz"/fuzz/corpus/convenio_antigo/* "$build/corpus/" 2>/dev/null || true
"$build/fuzz/fuzz_convenio_antigo" -max_total_time="$segundos" -max_len=1200 \
  -artifact_prefix="$build/artifacts/" "$build/corpus"
"$build/fuzz/fuzz_convenio115" -max_total_time="$segundos" -max_len=2048 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_convenio115"
# the checker's lines start from the old-layout lines of the readers' corpus
cp -n "$build"/corpus/* "$build/corpus_verificar/" 2>/dev/null || true
"$build/fuzz/fuzz_verificar_convenio" -max_total_time="$segundos" -max_len=1024 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_verificar"
# whole deliveries: a layout byte, then master, items and recipients separated by "\n--\n"
entrega="$build/entrega"
rm -rf "$entrega"
"$build/bench/convenio115-bench" gerar "$entrega" 3 2 >/dev/null
mapfile -t novos < <("$build/bench/convenio115-bench" converter "$entrega"/*NM.001 --semente 1 | tail -n 3)
semente() {   # semente LAYOUT_BYTE MASTER ITEMS RECIPIENTS OUT
    { printf "$1"; cat "$2"; printf '\n--\n'; cat "$3"; printf '\n--\n'; cat "$4"; } > "$5"
}
antigo=("$entrega"/*NM.001)
semente '\000' "${antigo[0]}" "${antigo[0]/NM.001/NI.001}" "${antigo[0]/NM.001/ND.001}" "$build/corpus_entrega/antigo"
semente '\001' "${novos[0]}" "${novos[1]}" "${novos[2]}" "$build/corpus_entrega/novo"
"$build/fuzz/fuzz_verificar_entrega" -max_total_time="$segundos" -max_len=16384 \
  -artifact_prefix="$build/artifacts/" "$build/corpus_entrega"
