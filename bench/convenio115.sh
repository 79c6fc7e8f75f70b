#!/usr/bin/env bash
# Benchmark of the Convênio 115 conversion (not a test):
#   bench/convenio115.sh [BUILD_DIR] [DOCUMENTS...]      (default: build-fiscal, 50000 100000)
# For each size, writes a synthetic old-layout delivery with 3 items per document, converts it
# (load + generation, as the window and the command line do) under /usr/bin/time -v, and times
# md5sum and cp over the same output bytes for comparison.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build-fiscal}"
shift || true
tamanhos=("$@")
[ ${#tamanhos[@]} -gt 0 ] || tamanhos=(50000 100000)
bench="$build/bench/convenio115-bench"
[ -x "$bench" ] || cmake --build "$build" -j2 --target convenio115-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

agora() { date +%s.%N; }
decorrido() { echo "$2 - $1" | bc; }

# converter: wall-clock time of load + generation; cpu: user + system time of the whole process.
printf "%-10s %-8s %-10s %-13s %-9s %-10s %-8s %-9s %s\n" documentos itens "saida(MB)" "converter(s)" "cpu(s)" \
    "md5sum(s)" "cp(s)" "pico(MB)" "cpu s/1000 docs"
for n in "${tamanhos[@]}"; do
    pasta="$work/e$n"
    "$bench" gerar "$pasta" "$n" 3 >/dev/null
    /usr/bin/time -v "$bench" converter "$pasta/ES0011701NM.001" >"$work/conv.out" 2>"$work/time.txt"
    mapfile -t saidas < <(tail -n 3 "$work/conv.out")
    total=$(grep -o 'total [0-9.]*' "$work/conv.out" | awk '{print $2}')
    pico=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ {t += $2} END {printf "%.2f", t}' "$work/time.txt")
    bytes=$(cat "${saidas[@]}" | wc -c)
    sync
    t0=$(agora); md5sum "${saidas[@]}" >/dev/null; t1=$(agora)
    mkdir -p "$work/copia"
    t2=$(agora); cp "${saidas[@]}" "$work/copia/"; t3=$(agora)
    printf "%-10s %-8s %-10.1f %-13s %-9s %-10.3f %-8.3f %-9s %.4f\n" "$n" $((n * 3)) "$(echo "$bytes / 1048576" | bc -l)" \
        "$total" "$cpu" "$(decorrido "$t0" "$t1")" "$(decorrido "$t2" "$t3")" "$pico" "$(echo "$cpu * 1000 / $n" | bc -l)"
    rm -rf "$pasta" "$work/copia"
done
