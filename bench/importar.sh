#!/usr/bin/env bash
# Benchmark of the two imports on generated files, beside isql-fb running the statements the
# program issues per row, each committed:
#   workbook of calls  -> marrowkite-cli importar-atendimentos     | isql: counter UPDATE + INSERT
#   (the same calls as .xls, .xlsx and .ods, each into its own database beside the same isql run)
#   same rows as .txt  -> marrowkite-cli importar-planilha --adicionar | isql: INSERT
#   bench/importar.sh [BUILD_DIR] [LINHAS]      (defaults: build, 100000)
# Needs the private server (scripts/firebird start) and the targets marrowkite-cli and xls-gerador.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-100000}
CLIENTES=1000
CLI=$BUILD/marrowkite-cli
GERADOR=$BUILD/bench/xls-gerador
for f in "$CLI" "$GERADOR"; do [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }; done

source "$ROOT/bench/comum.sh"
bench_bancos importar
export MARROWKITE_NAO_AJUSTAR_RELOGIO=1 MARROWKITE_DB_PASSWORD=$MK_FB_PASSWORD MARROWKITE_ADMIN_PASSWORD=Adm-2024
export MARROWKITE_CODIGO_ACESSO_1=13572468
unset MARROWKITE_CONF MARROWKITE_SENHA
export MARROWKITE_SUITE_INI=$WORK/quintavelor.ini MARROWKITE_DATA_DIR=$WORK/dados

cat > "$WORK/dados.sql" <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= $CLIENTES) DO BEGIN
    INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (:I, 'O', 'C' || :I);
    I = I + 1;
  END
  INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('CAB_ATENDIMENTOS', 0);
END^
SET TERM ; ^
COMMIT;
SQL
for db in "$A" "$B"; do
    bench_criar "$db" "$WORK/dados.sql"
done
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$A" > "$WORK/sistema.ini"

"$GERADOR" --atendimentos "$N" "$CLIENTES" "$WORK/a.xls" "$WORK/a.txt" "$WORK/contador_insert.sql"
for ext in xlsx ods; do "$GERADOR" --atendimentos "$N" "$CLIENTES" "$WORK/a.$ext" /dev/null /dev/null; done
# the text import issues only the INSERT of each row
awk '/^UPDATE SIS_CODIGOS/ { pula = 2 } pula > 0 { pula--; next } { print }' "$WORK/contador_insert.sql" |
    sed 's/VALUES (2/VALUES (3/' > "$WORK/insert.sql"
echo "Arquivos: $N linhas; a.xls $(stat -c %s "$WORK/a.xls") bytes, a.xlsx $(stat -c %s "$WORK/a.xlsx") bytes," \
     "a.ods $(stat -c %s "$WORK/a.ods") bytes, a.txt $(stat -c %s "$WORK/a.txt") bytes"

cli() { ( cd "$WORK" && /usr/bin/time -f '%M' -o "$WORK/rss" env MARROWKITE_SENHA=13572468 "$CLI" --dir "$WORK" "$@" ) >"$WORK/out" 2>"$WORK/err"; }

t0=$(agora)
cli importar-atendimentos "$WORK/a.xls" || { echo "importar-atendimentos failed"; tail "$WORK/out" "$WORK/err"; exit 1; }
t1=$(agora)
XLS=$(decorrido "$t0" "$t1"); XLS_RSS=$(cat "$WORK/rss")
grep -E '^(Registros|Adicionados|Erros)' "$WORK/out" | tr '\n' ' '; echo
isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/contador_insert.sql" >/dev/null 2>"$WORK/isql1.err"
t2=$(agora)
ISQL1=$(decorrido "$t1" "$t2")

t3=$(agora)
cli importar-planilha --sql "SELECT * FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO >= 1000000" --adicionar "$WORK/a.txt" ||
    { echo "importar-planilha failed"; tail "$WORK/out" "$WORK/err"; exit 1; }
t4=$(agora)
TXT=$(decorrido "$t3" "$t4"); TXT_RSS=$(cat "$WORK/rss")
grep -E '^(Registros|Adicionados|Erros)' "$WORK/out" | tr '\n' ' '; echo
isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/insert.sql" >/dev/null 2>"$WORK/isql2.err"
t5=$(agora)
ISQL2=$(decorrido "$t4" "$t5")
for e in "$WORK/isql1.err" "$WORK/isql2.err"; do [ -s "$e" ] && { echo "isql-fb reported errors:"; head -3 "$e"; }; done

conta() { echo "SELECT COUNT(*) FROM CAB_ATENDIMENTOS;" | isql-fb -q -s 1 "$1" | tr -dc '0-9'; }
echo "linhas gravadas: programa $(conta "$A"), isql $(conta "$B")"
# the same calls from .xlsx and .ods, each into a fresh copy of database A
for ext in xlsx ods; do
    echo "DROP DATABASE;" | isql-fb -q "$A" >/dev/null 2>&1 || true
    bench_criar "$A" "$WORK/dados.sql"
    t6=$(agora)
    cli importar-atendimentos "$WORK/a.$ext" || { echo "importar-atendimentos $ext failed"; tail "$WORK/out" "$WORK/err"; exit 1; }
    t7=$(agora)
    eval "T_$ext=\$(decorrido \"\$t6\" \"\$t7\"); RSS_$ext=\$(cat \"\$WORK/rss\")"
    grep -E '^(Registros|Adicionados|Erros)' "$WORK/out" | tr '\n' ' '; echo "linhas gravadas ($ext): $(conta "$A")"
done
printf 'planilha (.xls): programa %s s (RSS máx. %s KiB) / isql %s s = %.2f\n' "$XLS" "$XLS_RSS" "$ISQL1" "$(echo "$XLS / $ISQL1" | bc -l)"
printf 'planilha (.xlsx): programa %s s (RSS máx. %s KiB) / isql %s s = %.2f\n' "$T_xlsx" "$RSS_xlsx" "$ISQL1" "$(echo "$T_xlsx / $ISQL1" | bc -l)"
printf 'planilha (.ods): programa %s s (RSS máx. %s KiB) / isql %s s = %.2f\n' "$T_ods" "$RSS_ods" "$ISQL1" "$(echo "$T_ods / $ISQL1" | bc -l)"
printf 'texto (.txt):    programa %s s (RSS máx. %s KiB) / isql %s s = %.2f\n' "$TXT" "$TXT_RSS" "$ISQL2" "$(echo "$TXT / $ISQL2" | bc -l)"
