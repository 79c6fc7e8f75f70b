#!/usr/bin/env bash
# Benchmark of "renumerar-unibanco20" on a generated database (marrowkite-demodata), beside
# isql-fb running the same per-row UPDATE statements with a COMMIT after each.
#   bench/unibanco20.sh [BUILD_DIR] [ASSINANTES]      (defaults: build, 100000)
# ISQL_PRIMEIRO=1 runs isql-fb before the program.
# Needs the private server (scripts/firebird start) and the targets marrowkite-cli and
# marrowkite-demodata built. Two identical databases: A for the program, B for isql-fb.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-100000}
CLI=$BUILD/marrowkite-cli
GERADOR=$BUILD/demo/marrowkite-demodata
for x in "$CLI" "$GERADOR"; do
    [ -x "$x" ] || { echo "missing $x (cmake --build $BUILD --target marrowkite-cli marrowkite-demodata)" >&2; exit 1; }
done

source "$ROOT/bench/comum.sh"
bench_bancos unibanco

ISQL=(isql-fb -q -bail -s 1 -ch WIN1252)

for db in "$A" "$B"; do
    bench_criar_estrito "$db"
    mkfifo "$WORK/dados.fifo"
    "$GERADOR" --assinantes "$N" --data 14/06/2024 --saida "$WORK/dados.fifo" 2>"$WORK/gerador.log" &
    "${ISQL[@]}" "$db" -i "$WORK/dados.fifo" >/dev/null
    wait $!
    rm -f "$WORK/dados.fifo"
done
contar() { printf 'SET HEADING OFF;\n%s\n' "$2" | isql-fb -q -s 1 "$1" | tr -dc '0-9'; }
TOTAL=$(contar "$A" "SELECT COUNT(*) FROM CTR_RECEBIMENTOS;")
N18=$(contar "$A" "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 18;")
echo "Banco gerado: $N assinantes, $TOTAL recebimentos, $N18 com 18 caracteres"

# The statements isql runs: the new number and the stamps, one receivable at a time.
printf 'SET HEADING OFF;\nSET WIDTH S 300;\n%s\n' \
    "SELECT 'UPDATE CTR_RECEBIMENTOS SET CD_CREDITO = ''' || SUBSTRING(CD_CREDITO FROM 4 FOR 6) || '000' ||
            SUBSTRING(CD_CREDITO FROM 14 FOR 5) || ''', ID_USUARIO = 0, DT_ATUALIZACAO = CURRENT_TIMESTAMP' ||
            ' WHERE ID_RECEBIMENTO = ' || ID_RECEBIMENTO || '; COMMIT;' AS S
     FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 18;" |
    isql-fb -q -s 1 -ch WIN1252 "$B" | grep '^UPDATE' > "$WORK/isql.sql"
echo "comandos para o isql: $(grep -c '^UPDATE' "$WORK/isql.sql")"

# Settings of the program (password and access code through the environment).
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$A" > "$WORK/sistema.ini"
export MARROWKITE_DB_PASSWORD=$MK_FB_PASSWORD MARROWKITE_CODIGO_ACESSO_1=24681357 MARROWKITE_ADMIN_PASSWORD=Adm-bench
export MARROWKITE_NAO_AJUSTAR_RELOGIO=1 MARROWKITE_SUITE_INI=$WORK/quintavelor.ini
unset MARROWKITE_CONF MARROWKITE_SENHA

programa() {
    echo "--- programa (banco A)"
    t0=$(agora)
    MARROWKITE_SENHA=24681357 "$CLI" --dir "$WORK" renumerar-unibanco20 > "$WORK/programa.txt" 2>"$WORK/programa.err"
    t1=$(agora)
    tail -1 "$WORK/programa.txt"
    [ ! -s "$WORK/programa.err" ] || { echo "o programa relatou:"; head "$WORK/programa.err"; }
}
isql_linha() {
    echo "--- isql-fb (banco B), um COMMIT depois de cada UPDATE"
    t2=$(agora)
    isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/isql.sql" >/dev/null 2>"$WORK/isql.err"
    t3=$(agora)
    [ ! -s "$WORK/isql.err" ] || { echo "isql-fb relatou:"; head "$WORK/isql.err"; }
}
# Both databases are read through once before the clock starts, so that neither run pays alone
# for the work the server still owes the freshly loaded data.
# The loads leave much data to be written back to disk, which would slow the commits of the
# first run only: it is flushed before the clock starts.
for db in "$A" "$B"; do contar "$db" "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CD_CREDITO IS NOT NULL;" >/dev/null; done
sync
sleep 5
# ISQL_PRIMEIRO=1 runs isql first (the load of a shared machine drifts).
if [ "${ISQL_PRIMEIRO:-0}" = 1 ]; then isql_linha; programa; else programa; isql_linha; fi

sig() { printf 'SELECT ID_RECEBIMENTO, CD_CREDITO FROM CTR_RECEBIMENTOS ORDER BY 1;\n' | isql-fb -q -s 1 "$1" | md5sum; }
[ "$(sig "$A")" = "$(sig "$B")" ] && echo "resultado igual nos dois bancos" || echo "ATENÇÃO: resultados diferentes"

PROG=$(decorrido "$t0" "$t1")
ISQLT=$(decorrido "$t2" "$t3")
echo "--- comparação ($N assinantes, $N18 boletos renumerados de $TOTAL)"
printf 'programa %s s / isql %s s = %.2f\n' "$PROG" "$ISQLT" "$(echo "$PROG / $ISQLT" | bc -l)"
