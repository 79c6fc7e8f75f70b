#!/usr/bin/env bash
# Benchmark of "Importar Notas" on a generated delivery (N notes of 3 items) beside isql-fb running
# the statements the import issued, each committed; then the verification walk over the imported notes.
#   bench/notas.sh [BUILD_DIR] [NOTAS] [verificacao]      (defaults: build, 10000)
# With "verificacao", only the walk runs, over N notes of 3 items written by SQL (no fault).
# Needs the private server (scripts/firebird start) and the targets notas-bench and convenio115-bench.
# Two identical databases are generated: A for the program, B for isql-fb.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-10000}
SO_VERIFICACAO=$([ "${3:-}" = verificacao ] && echo 1 || echo 0)
BENCH=$BUILD/bench/notas-bench
GERADOR=$BUILD/bench/convenio115-bench
for x in "$BENCH" "$GERADOR"; do
    [ -x "$x" ] || { echo "missing $x (cmake --build $BUILD --target notas-bench convenio115-bench)" >&2; exit 1; }
done

source "$ROOT/bench/comum.sh"
bench_bancos notas

if [ "$SO_VERIFICACAO" = 1 ]; then
    bench_criar "$A"
    cat > "$WORK/notas.sql" <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_CNPJ) VALUES (1, 'EMPRESA', '11.222.333/0001-81');
  WHILE (I <= $N) DO BEGIN
    INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_NOME, TP_CLIENTE, TX_CPF)
      VALUES (:I, 'O', LPAD(CAST(:I AS VARCHAR(10)), 6, '0'), 'ASSINANTE ' || :I, 'F', '111.444.777-35');
    INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (:I, :I, LPAD(CAST(:I AS VARCHAR(10)), 5, '0'), '2012-10-05');
    INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (3 * :I - 2, :I, 'TV', 40, 40, 25);
    INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (3 * :I - 1, :I, 'INTERNET', 60, 60, 25);
    INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (3 * :I, :I, 'TELEFONE', 20.04, 20.04, 25);
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
    isql-fb -q -s 1 -ch WIN1252 "$A" -i "$WORK/notas.sql" >/dev/null 2>&1
    echo "Banco gerado: $N assinantes, uma nota de 3 itens cada"
    "$BENCH" verificar "$A" "$MK_FB_PASSWORD" | tee "$WORK/verificar.txt" || true
    VER=$(sed -n 's/^VERIFICACAO=//p' "$WORK/verificar.txt")
    printf 'verificação: %.2f s, %.3f ms por nota\n' "$VER" "$(echo "$VER * 1000 / $N" | bc -l)"
    exit 0
fi

# The delivery: document k carries the identification 100000 + k; 25 % ICMS exact in cents.
"$GERADOR" gerar "$WORK/entrega" "$N" 3 --ano 2012 --mes 10 --icms-exato --sem-controle >/dev/null
MESTRE=$(ls "$WORK"/entrega/*NM.001)
ITENS=$(ls "$WORK"/entrega/*NI.001)

# N subscribers whose CD_IDENTIFICACAO matches the delivery, and the company row.
cat > "$WORK/dados.sql" <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE ID INTEGER;
DECLARE IDENT INTEGER;
BEGIN
  INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_CNPJ) VALUES (1, 'EMPRESA', '11.222.333/0001-81');
  WHILE (I < $N) DO BEGIN
    ID = I + 1;
    IDENT = 100000 + I;
    INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO, TP_CLIENTE, TX_CPF, TP_SITUACAO)
      VALUES (:ID, 'O', LPAD(CAST(:ID AS VARCHAR(10)), 6, '0'), 'ASSINANTE ' || :ID, CAST(:IDENT AS VARCHAR(20)), 'F',
              '111.444.777-35', 'A');
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL

for db in "$A" "$B"; do
    bench_criar "$db" "$WORK/dados.sql"
done
n=$(echo "SELECT COUNT(*) FROM CTR_CLIENTES WHERE CD_IDENTIFICACAO = '$((100000 + N - 1))';" | isql-fb -q -s 1 "$A" | tr -dc '0-9')
[ "$n" = 1 ] || { echo "the generated subscribers do not match the delivery" >&2; exit 1; }
echo "Entrega gerada: $N notas, $((3 * N)) itens; $N assinantes"

echo "--- programa (banco A)"
"$BENCH" importar "$A" "$MK_FB_PASSWORD" "$MESTRE" "$ITENS" "$WORK/isql.sql" | tee "$WORK/programa.txt"
PROG=$(sed -n 's/^IMPORTACAO=//p' "$WORK/programa.txt")

echo "--- isql-fb (banco B), os mesmos comandos, um COMMIT depois de cada"
t0=$(agora)
isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/isql.sql" >/dev/null 2>"$WORK/isql.err"
t1=$(agora)
ISQL=$(decorrido "$t0" "$t1")
[ -s "$WORK/isql.err" ] && { echo "isql-fb reported errors:"; head "$WORK/isql.err"; }
echo "isql: ${ISQL} s"

sig() { printf 'SELECT ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO FROM CAB_NOTAS ORDER BY 1;\nSELECT ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS FROM CAB_NOTAS_ITENS ORDER BY 1;\n' |
      isql-fb -q -s 1 "$1" | md5sum; }
[ "$(sig "$A")" = "$(sig "$B")" ] && echo "resultado igual nos dois bancos" || echo "ATENÇÃO: resultados diferentes"

echo "--- verificação (banco A)"
"$BENCH" verificar "$A" "$MK_FB_PASSWORD" | tee "$WORK/verificar.txt" || true
VER=$(sed -n 's/^VERIFICACAO=//p' "$WORK/verificar.txt")

echo "--- comparação"
printf 'importação: programa %.2f s / isql %s s = %.2f\n' "$PROG" "$ISQL" "$(echo "$PROG / $ISQL" | bc -l)"
printf 'verificação: %.2f s, %.3f ms por nota\n' "$VER" "$(echo "$VER * 1000 / $N" | bc -l)"
