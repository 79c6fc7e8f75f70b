#!/usr/bin/env bash
# Benchmark of "Renumerar Assinantes e Contratos" on a generated database, beside isql-fb running
# the same UPDATE statements with a COMMIT after each.
#   bench/renumerar.sh [BUILD_DIR] [ASSINANTES]      (defaults: build, 50000)
# Needs the private server (scripts/firebird start) and the target renumerar-bench built.
# Two identical databases are generated: A for the program, B for isql-fb.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
N=${2:-50000}
BENCH=$BUILD/bench/renumerar-bench
[ -x "$BENCH" ] || { echo "missing $BENCH (cmake --build $BUILD --target renumerar-bench)" >&2; exit 1; }

source "$ROOT/bench/comum.sh"
bench_bancos renumerar
export MARROWKITE_DATA_DIR=$WORK/dados

# N main-base subscribers, each with a TV or Combo contract; every 10th has a second TV
# contract, every 50th an internet contract, every 100th a contract numbered 48800...;
# and N/50 parallel subscribers with a TV contract.
cat > "$WORK/dados.sql" <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE K INTEGER = 1;
BEGIN
  INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (1, 'TV', 'C');
  INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (2, 'COMBO', 'M');
  INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (3, 'INTERNET', 'I');
  WHILE (I <= $N + $N / 50) DO BEGIN
    INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO)
      VALUES (:I, IIF(:I > $N, 'P', 'O'), 'C' || :I, 'ASSINANTE ' || :I, LPAD(:I, 12, '0'));
    INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO, TX_ETH2)
      VALUES (:K, :I, 1 + MOD(:I, 2), CAST('2000-01-01' AS DATE) + MOD(:I * 7919, 3650),
              IIF(MOD(:I, 100) = 0, '48800' || :I, 'K' || :K), 'ETH ' || :K);
    K = K + 1;
    IF (MOD(I, 10) = 0) THEN BEGIN
      INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO)
        VALUES (:K, :I, 1, CAST('2000-01-01' AS DATE) + MOD(:I * 104729, 3650), 'K' || :K);
      K = K + 1;
    END
    IF (MOD(I, 50) = 0) THEN BEGIN
      INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO)
        VALUES (:K, :I, 3, CAST('2005-01-01' AS DATE), 'K' || :K);
      K = K + 1;
    END
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL

for db in "$A" "$B"; do
    bench_criar "$db" "$WORK/dados.sql"
    n=$(echo "SELECT COUNT(*) FROM CTR_CLIENTES;" | isql-fb -q -s 1 "$db" | tr -dc '0-9')
    [ "$n" = "$((N + N / 50))" ] || { echo "the generated database has $n subscribers" >&2; exit 1; }
done
echo "Banco gerado: $N assinantes da base principal, $((N / 50)) paralelos"

echo "--- programa (banco A)"
"$BENCH" "$A" "$MK_FB_PASSWORD" "$WORK" | tee "$WORK/programa.txt" | grep -v '='
PASSO2=$(sed -n 's/^PASSO2=//p' "$WORK/programa.txt")
PASSO3=$(sed -n 's/^PASSO3=//p' "$WORK/programa.txt")

echo "--- isql-fb (banco B), um COMMIT depois de cada UPDATE"
# Step 3 first, right after the program's own, so that both run under the same load.
t0=$(agora)
isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/passo3.sql" >/dev/null 2>"$WORK/isql3.err"
t1=$(agora)
isql-fb -q -s 1 -ch WIN1252 "$B" -i "$WORK/passo2_original.sql" >/dev/null 2>"$WORK/isql2.err"
t2=$(agora)
ISQL3=$(decorrido "$t0" "$t1")
ISQL2=$(decorrido "$t1" "$t2")
[ -s "$WORK/isql2.err" ] && { echo "isql-fb reported errors:"; head "$WORK/isql2.err"; }
[ -s "$WORK/isql3.err" ] && { echo "isql-fb reported errors:"; head "$WORK/isql3.err"; }
echo "passo 3 ($(grep -c '^UPDATE' "$WORK/passo3.sql") comandos): ${ISQL3} s"
echo "passo 2 com UPDATE por linha ($(grep -c '^UPDATE' "$WORK/passo2_original.sql") comandos): ${ISQL2} s"

# The two databases must end alike.
sig() { printf 'SELECT ID_CLIENTE, CD_CLIENTE FROM CTR_CLIENTES ORDER BY 1;\nSELECT ID_CONTRATO, CD_CONTRATO FROM CAB_CONTRATOS ORDER BY 1;\n' |
      isql-fb -q -s 1 "$1" | md5sum; }
[ "$(sig "$A")" = "$(sig "$B")" ] && echo "resultado igual nos dois bancos" || echo "ATENÇÃO: resultados diferentes"

echo "--- comparação"
printf 'passo 2: programa %.2f s (sem UPDATE: preparo em arquivo) / isql %s s (UPDATE e COMMIT por linha)\n' "$PASSO2" "$ISQL2"
printf 'passo 3: programa %.2f s / isql %s s = %.2f\n' "$PASSO3" "$ISQL3" "$(echo "$PASSO3 / $ISQL3" | bc -l)"
