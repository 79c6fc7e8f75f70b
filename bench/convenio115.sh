#!/usr/bin/env bash
# Benchmark of the Convênio 115 conversion (not a test):
#   bench/convenio115.sh [BUILD_DIR] [DOCUMENTS...]      (default: build-fiscal, 20000 100000)
# For each size, writes a synthetic old-layout delivery with 3 items per document, converts it
# (load + generation, as the window and the command line do) under /usr/bin/time -v, and times
# md5sum and cp over the same output bytes for comparison. Prints, per size:
#   tempo/(md5+cp)  wall-clock time of load + generation over the md5sum + cp time (goal: <= 3)
#   cpu/(md5+cp)    the same with the processor time (user + system) of each, steadier on a busy machine
#   pico(MB)        peak resident memory of the whole conversion, and pico/300MB (goal: <= 1)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build-fiscal}"
shift || true
tamanhos=("$@")
[ ${#tamanhos[@]} -gt 0 ] || tamanhos=(20000 100000)
bench="$build/bench/convenio115-bench"
[ -x "$bench" ] || cmake --build "$build" -j2 --target convenio115-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limiteMB=300

agora() { date +%s.%N; }
# Processor time (user + system) of the command run by /usr/bin/time -f "%U %S" into the file $1.
cpu() { awk '{printf "%.3f", $1 + $2}' "$1"; }
conta() { echo "$1" | bc -l; }

printf "%-10s %-8s %-9s %-12s %-11s %-15s %-10s %-12s %-14s %-9s %s\n" documentos itens "saida(MB)" \
    "converter(s)" "md5+cp(s)" "tempo/(md5+cp)" "cpu(s)" "cpu md5+cp" "cpu/(md5+cp)" "pico(MB)" "pico/${limiteMB}MB"
for n in "${tamanhos[@]}"; do
    pasta="$work/e$n"
    "$bench" gerar "$pasta" "$n" 3 >/dev/null
    sync
    /usr/bin/time -v "$bench" converter "$pasta/ES0011701NM.001" >"$work/conv.out" 2>"$work/time.txt"
    mapfile -t saidas < <(tail -n 3 "$work/conv.out")
    total=$(grep -o 'total [0-9.]*' "$work/conv.out" | awk '{print $2}')
    pico=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$work/time.txt")
    cpuConv=$(awk -F': ' '/User time|System time/ {t += $2} END {printf "%.3f", t}' "$work/time.txt")
    bytes=$(cat "${saidas[@]}" | wc -c)
    sync
    mkdir -p "$work/copia"
    t0=$(agora); /usr/bin/time -f "%U %S" -o "$work/md5.cpu" md5sum "${saidas[@]}" >/dev/null; t1=$(agora)
    t2=$(agora); /usr/bin/time -f "%U %S" -o "$work/cp.cpu" cp "${saidas[@]}" "$work/copia/"; t3=$(agora)
    referencia=$(conta "$t1 - $t0 + $t3 - $t2")
    cpuRef=$(conta "$(cpu "$work/md5.cpu") + $(cpu "$work/cp.cpu")")
    printf "%-10s %-8s %-9.1f %-12s %-11.3f %-15.2f %-10s %-12.3f %-14.2f %-9s %.2f\n" "$n" $((n * 3)) \
        "$(conta "$bytes / 1048576")" "$total" "$referencia" "$(conta "$total / $referencia")" "$cpuConv" "$cpuRef" \
        "$(conta "$cpuConv / $cpuRef")" "$pico" "$(conta "$pico / $limiteMB")"
    rm -rf "$pasta" "$work/copia"
done
