#!/usr/bin/env bash
# Benchmark of "Ajustar Endereços de Cobrança" over every subscriber of a generated database,
# beside isql-fb running the same UPDATE statements with a COMMIT after each.
#   bench/enderecos.sh [BUILD_DIR] [ASSINANTES] [seguidos|juntos]   (defaults: build, 100000, seguidos)
# Needs the private server (scripts/firebird start) and the targets enderecos-bench and
# marrowkite-demodata built. Two identical databases are loaded from one generated script:
# A for the program, B for isql-fb. "seguidos" runs isql right after the program; "juntos" runs
# both at the same time, so that a change of the machine's load weighs on both alike.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-100000}
MODO=${3:-seguidos}
BENCH=$BUILD/bench/enderecos-bench
GERADOR=$BUILD/demo/marrowkite-demodata
for x in "$BENCH" "$GERADOR"; do
    [ -x "$x" ] || { echo "missing $x (cmake --build $BUILD --target enderecos-bench marrowkite-demodata)" >&2; exit 1; }
done

source "$ROOT/bench/comum.sh"
bench_bancos enderecos

# The demonstration data without receivables (the tool reads subscribers and their contracts).
"$GERADOR" --assinantes "$N" --meses 0 --saida "$WORK/dados.sql"
for db in "$A" "$B"; do
    bench_criar_estrito "$db" "$WORK/dados.sql"
    n=$(echo "SELECT COUNT(*) FROM CTR_CLIENTES;" | isql-fb -q -s 1 "$db" | tr -dc '0-9')
    [ "$n" = "$N" ] || { echo "the generated database has $n subscribers" >&2; exit 1; }
done
echo "Banco gerado: $N assinantes"

# The statements isql runs are those the program's posts run; a first, untimed run of the
# program on B writes them (B is then loaded again).
programa() { "$BENCH" "$A" "$MK_FB_PASSWORD" "$WORK" "$@" > "$WORK/programa.txt"; }
isql_b() {
    local t0 t1
    t0=$(agora)
    isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/ajustar.sql" >/dev/null 2>"$WORK/isql.err"
    t1=$(agora)
    decorrido "$t0" "$t1" > "$WORK/isql.txt"
}
if [ "$MODO" = juntos ]; then
    mkdir -p "$WORK/previa"
    "$BENCH" "$B" "$MK_FB_PASSWORD" "$WORK/previa" --sem-leitura >/dev/null
    cp "$WORK/previa/ajustar.sql" "$WORK/ajustar.sql"
    echo "DROP DATABASE;" | isql-fb -q "$B" >/dev/null
    bench_criar_estrito "$B" "$WORK/dados.sql"
    echo "--- programa (banco A) e isql-fb (banco B) ao mesmo tempo"
    programa --sem-leitura & P=$!
    isql_b
    wait "$P"
else
    echo "--- programa (banco A), depois isql-fb (banco B)"
    programa
    isql_b
fi
grep -v '=' "$WORK/programa.txt"
PROGRAMA=$(sed -n 's/^AJUSTAR=//p' "$WORK/programa.txt")
ISQL=$(cat "$WORK/isql.txt")
[ -s "$WORK/isql.err" ] && { echo "isql-fb reported errors:"; head "$WORK/isql.err"; }
echo "isql-fb, $(grep -c '^UPDATE' "$WORK/ajustar.sql") comandos com um COMMIT depois de cada: ${ISQL} s"

# The two databases must end alike (but for the times of the stamps when the statements come
# from the untimed run).
COLUNAS="ID_CLIENTE, TX_COMPLEMENTO, TP_COB_PRINCIPAL, TX_COB_ENDERECO, NR_COB_NUMERO, TX_COB_COMPLEMENTO, TX_COB_BAIRRO, TX_COB_CEP"
[ "$MODO" = juntos ] || COLUNAS="$COLUNAS, DT_ATUALIZACAO"
sig() {
    printf '%s\n' "SELECT $COLUNAS FROM CTR_CLIENTES ORDER BY 1;" |
        isql-fb -q -s 1 -ch WIN1252 "$1" | md5sum
}
[ "$(sig "$A")" = "$(sig "$B")" ] && echo "resultado igual nos dois bancos" || echo "ATENÇÃO: resultados diferentes"

echo "--- comparação"
printf 'ajustar-enderecos: programa %.2f s / isql %s s = %.2f\n' "$PROGRAMA" "$ISQL" "$(echo "$PROGRAMA / $ISQL" | bc -l)"
