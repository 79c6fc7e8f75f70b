#!/usr/bin/env bash
# Benchmark of the Convênio 115 delivery checker (not a test):
#   bench/verificar_convenio.sh [BUILD_DIR] [DOCUMENTS]      (default: build, 100000)
# Writes a synthetic delivery of DOCUMENTS documents with 3 items each, converts it to the 2017
# layout, then times "marrowkite-cli verificar-convenio" and md5sum over the same three files
# (best of three runs each, files in the page cache) and prints the ratio.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build}"
documentos="${2:-100000}"
bench="$build/bench/convenio115-bench"
cli="$build/marrowkite-cli"
[ -x "$bench" ] && [ -x "$cli" ] || cmake --build "$build" -j2 --target convenio115-bench marrowkite-cli >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" gerar "$work/entrega" "$documentos" 3 >/dev/null
mapfile -t arquivos < <("$bench" converter "$work/entrega/ES0011701NM.001" | tail -n 3)
mestre=${arquivos[0]}

melhor() {   # melhor COMMAND...: best wall-clock time of three runs, in seconds
    local m="" t0 t1 d
    for _ in 1 2 3; do
        t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
        d=$(echo "$t1 - $t0" | bc)
        if [ -z "$m" ] || [ "$(echo "$d < $m" | bc)" = 1 ]; then m=$d; fi
    done
    echo "$m"
}

cat "${arquivos[@]}" >/dev/null
bytes=$(cat "${arquivos[@]}" | wc -c)
("$cli" verificar-convenio "$mestre" || true) | tail -n 1
md5=$(melhor md5sum "${arquivos[@]}")
verificar=$(melhor "$cli" verificar-convenio "$mestre")
printf "%-10s %-10s %-12s %-14s %s\n" documentos "MB" "md5sum(s)" "verificar(s)" "razao"
printf "%-10s %-10.1f %-12.3f %-14.3f %.2f\n" "$documentos" "$(echo "$bytes / 1048576" | bc -l)" "$md5" "$verificar" \
    "$(echo "$verificar / $md5" | bc -l)"
